// Starting the window system without Qt's abort: with no display to reach, Qt logs a few
// lines and aborts (SIGABRT, with a hint to reinstall the program). While one of these lives,
// Qt's messages are held back; a fatal one ends the program with one line that says what is
// missing, and exit status 1.
#pragma once

#include <QString>
#include <QStringList>
#include <QtMessageHandler>

class WindowSystemStart {
public:
    WindowSystemStart();
    // Passes the held messages on as Qt would have printed them.
    ~WindowSystemStart();
    WindowSystemStart(const WindowSystemStart&) = delete;
    WindowSystemStart& operator=(const WindowSystemStart&) = delete;

    // The one line for a window system that could not start, given the messages Qt gave
    // meanwhile (the fatal one last) and whether DISPLAY or WAYLAND_DISPLAY is set.
    static QString FailureLine(const QStringList& messages, bool displaySet);

private:
    QtMessageHandler previous_;
};

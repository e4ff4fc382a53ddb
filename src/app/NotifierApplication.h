// The program's application object: the last net under every event handler.
#pragma once

#include <QApplication>

class NotifierApplication : public QApplication {
public:
    using QApplication::QApplication;

    // Handlers catch their own errors; this catches what escapes one, so that an exception
    // never unwinds through Qt's event dispatch (which would abort the program). An error ends
    // its event only; a failed allocation ends the program (platform/OutOfMemory.h).
    bool notify(QObject* receiver, QEvent* event) override;
};

// The tray icon of a start in the tray while the automatic sign-in waits for the server: the
// program's name, the server's host and the wait in its tool tip; a click on it brings up the
// login window. The main window's own tray icon takes over after the sign-in.
#pragma once

#include <QObject>
#include <QString>
#include <string>

class QSystemTrayIcon;

namespace login {

class WaitingTray : public QObject {
    Q_OBJECT
public:
    explicit WaitingTray(QObject* parent);

    // Shows the icon with this state under the program's name and the host of url.
    void Show(const std::string& url, const std::string& state);
    void Hide();
    bool Visible() const;
    QString ToolTip() const;

signals:
    void openRequested();

private:
    QSystemTrayIcon* tray_;
};

}  // namespace login

/*
 * Wraps one system tray icon, which stays hidden until Show; calling Show again refreshes the tool
 * tip. Clicks reach the owner only as openRequested.
 */
#include "ui/login/WaitingTray.h"

#include <QSystemTrayIcon>
#include <QUrl>

#include "strings/StringsUnit.h"
#include "ui/look/Pictures.h"
#include "ui/widgets/QtText.h"

using plenko::ui::ToQ;

namespace login {

WaitingTray::WaitingTray(QObject* parent) : QObject(parent), tray_(new QSystemTrayIcon(this)) {
    tray_->setObjectName("TrayIconSignIn");
    tray_->setIcon(PictureIcon(QStringLiteral("app")));
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Other reasons, such as a middle click or a request for the context menu, are
                // ignored.
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    emit openRequested();
            });
}

void WaitingTray::Show(const std::string& url, const std::string& state) {
    // The host alone: an address may carry a user name or a password.
    const QString host = QUrl(ToQ(url)).host();
    QString tip = ToQ(StringsUnit::Text(StringsUnit::TextId::rsappname));
    // When no host can be read from the address its line is left out, and the tip is just the name
    // and the state.
    if (!host.isEmpty()) tip += '\n' + host;
    tip += '\n' + ToQ(state);
    tray_->setToolTip(tip);
    tray_->show();
}

void WaitingTray::Hide() {
    tray_->hide();
}

bool WaitingTray::Visible() const {
    return tray_->isVisible();
}

QString WaitingTray::ToolTip() const {
    return tray_->toolTip();
}

}  // namespace login

#include "ui/widgets/BringBack.h"

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>

namespace widgets {

bool ValidActivationToken(const QByteArray& token) {
    if (token.isEmpty() || token.size() > 256) return false;
    return std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

bool OnWayland() {
    return QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

void BringBack(QWidget* window, const QString& activationToken) {
    const bool wayland = OnWayland();
    // Qt forgets a minimise there once the compositor has configured the window again, so any
    // window on the screen but not active may be minimised (or behind others, where only the
    // compositor could raise it): it comes back as a new window on top.
    if (wayland && window->isVisible() && !window->isActiveWindow()) window->hide();
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    // Where the compositor honours activation tokens, the activation passes the desktop's on as
    // a start by the desktop does, through the environment; it goes again at once, so that no
    // program started later inherits it.
    const bool handOver = wayland && ValidActivationToken(activationToken.toUtf8());
    if (handOver) qputenv("XDG_ACTIVATION_TOKEN", activationToken.toLatin1());
    window->activateWindow();
    if (handOver) qunsetenv("XDG_ACTIVATION_TOKEN");
}

}  // namespace widgets

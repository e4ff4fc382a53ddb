#include "ui/widgets/BringBack.h"

#include <QGuiApplication>
#include <QWidget>

namespace widgets {

bool OnWayland() {
    return QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

void BringBack(QWidget* window) {
    // On Wayland Qt forgets a minimise once the compositor has configured the window again, so
    // a window on the screen but not active may be minimised (or behind others, where only the
    // compositor could raise it): it comes back as a new window on top.
    if (OnWayland() && window->isVisible() && !window->isActiveWindow()) window->hide();
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace widgets

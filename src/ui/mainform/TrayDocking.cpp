#include "ui/mainform/TrayDocking.h"

#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "ui/mainform/TrayMenus.h"
#include "ui/widgets/BringBack.h"

namespace mainform {

bool TrayDocking::IsMinimised() const {
    return minimisedToTray_ || minimisedOnDesktop_ || window_->isMinimized();
}

void TrayDocking::MinimiseToTray() {
    if (TrayMenus::SystemTrayAvailable()) {
        minimisedToTray_ = true;
        window_->hide();
    } else {
        window_->showMinimized();
    }
}

void TrayDocking::Restore(const QString& activationToken) {
    minimisedToTray_ = false;
    minimisedOnDesktop_ = false;
    hidePending_ = false;
    widgets::BringBack(window_, activationToken);
}

void TrayDocking::Watch(const std::function<void()>& minimised) {
    QWindow* handle = window_->windowHandle();
    if (!handle || handle == watched_ || !widgets::OnWayland()) return;
    watched_ = handle;
    // A minimise asked of the window (its title bar's button drawn by Qt) reaches the
    // compositor without a state change of the widget.
    QObject::connect(handle, &QWindow::windowStateChanged, window_,
                     [minimised](Qt::WindowState state) {
                         if (state == Qt::WindowMinimized) minimised();
                     });
}

bool TrayDocking::Activated() {
    // The desktop brought the window back itself (its task bar, its window list).
    if (!minimisedOnDesktop_ || !window_->isVisible() || window_->isMinimized()) return false;
    minimisedOnDesktop_ = false;
    return true;
}

TrayDocking::Change TrayDocking::StateChanged(bool minimised) {
    if (minimised || window_->isMinimized()) {
        // Wayland's compositors never say when they restore a window, and Qt soon forgets the
        // state: the window counts as minimised until it is active again or brought back.
        if (widgets::OnWayland()) minimisedOnDesktop_ = true;
        if (TrayMenus::SystemTrayAvailable() && !minimisedToTray_) {
            minimisedToTray_ = true;
            hidePending_ = true;
            // Not inside the state change itself: window systems answer it with state changes
            // of their own (some refuse the minimised state), which must not undo the hide.
            QTimer::singleShot(0, window_, [this] {
                if (!hidePending_) return;
                hidePending_ = false;
                window_->hide();
            });
        }
        return Change::Minimised;
    }
    if (window_->isVisible() && !hidePending_ && !minimisedOnDesktop_) {
        minimisedToTray_ = false;
        return Change::BackInView;
    }
    return Change::Other;
}

}  // namespace mainform

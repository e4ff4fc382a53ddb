#include "ui/mainform/TrayDocking.h"

#include <QTimer>
#include <QWidget>

#include "ui/mainform/TrayMenus.h"

namespace mainform {

bool TrayDocking::IsMinimised() const {
    return minimisedToTray_ || window_->isMinimized();
}

void TrayDocking::MinimiseToTray() {
    if (TrayMenus::SystemTrayAvailable()) {
        minimisedToTray_ = true;
        window_->hide();
    } else {
        window_->showMinimized();
    }
}

void TrayDocking::Restore() {
    minimisedToTray_ = false;
    hidePending_ = false;
    window_->setWindowState((window_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

TrayDocking::Change TrayDocking::StateChanged() {
    if (window_->isMinimized()) {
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
    if (window_->isVisible() && !hidePending_) {
        minimisedToTray_ = false;
        return Change::BackInView;
    }
    return Change::Other;
}

}  // namespace mainform

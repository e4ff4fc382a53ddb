// Where the minimised main window goes. Qt cannot keep a visible window out of the task bar on
// X11 or Wayland, so "minimised to the tray" is the window hidden, with the tray icon as the
// way back; without a tray a hidden window would be lost, so it is minimised as usual.
#pragma once

#include <QString>
#include <functional>

class QWidget;
class QWindow;

namespace mainform {

class TrayDocking {
public:
    explicit TrayDocking(QWidget* window) : window_(window) {}

    bool MinimisedToTray() const { return minimisedToTray_; }
    // Minimised in the user's sense: hidden to the tray or minimised in the task bar.
    bool IsMinimised() const;

    void MinimiseToTray();
    // Normal state, shown, in front, with a hide still pending cancelled; activationToken as
    // widgets::BringBack takes it.
    void Restore(const QString& activationToken = {});
    // The window is shown, or hidden for another reason (sign-out): not in the tray.
    void Forget() {
        minimisedToTray_ = false;
        minimisedOnDesktop_ = false;
    }
    // The window was never shown: it starts in the tray.
    void StayInTray() { minimisedToTray_ = true; }
    // Once the window has its platform window (after a show): on Wayland, minimised is called
    // for a minimise asked of the window that the widget never hears of.
    void Watch(const std::function<void()>& minimised);
    // The window became the active one; true when that brought it back from a minimise.
    bool Activated();

    enum class Change { Minimised, BackInView, Other };
    // After a window state change (minimised: one the widget's state does not show): a title-bar
    // minimise goes on to the tray.
    Change StateChanged(bool minimised = false);

private:
    QWidget* window_;
    bool minimisedToTray_ = false;
    bool hidePending_ = false;
    // Minimised by a Wayland compositor, which never says when it restores a window.
    bool minimisedOnDesktop_ = false;
    QWindow* watched_ = nullptr;
};

}  // namespace mainform

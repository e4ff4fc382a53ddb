// How new items reach the user while the main window is out of view: the own popup or the
// desktop's notifications (the self-checking item "桌面通知" in both menus chooses, kept in the
// settings file), and the tray icon's badge and hint, which count what is new until the window
// is back in view. The tray also shows when loads fail: a greyed, marked icon, and the state
// in the hint. The hint reads: the program's name, the server's host, then the state and the
// counts of new items, a line each.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

#include "api/ApiState.h"

class DesktopNotifications;
class QAction;

namespace mainform {

class TrayMenus;

class Announcer : public QObject {
    Q_OBJECT
public:
    // tabCaption gives a tab's caption in the current language, for the tray's hint.
    // report shows a choice that could not be saved to the user, in the current language.
    Announcer(TrayMenus& menus, std::function<QString(plenko::BrowseType)> tabCaption,
              std::function<void(const std::string&)> report);
    ~Announcer() override;

    // Adds the item to the tray menu before trayBefore and to the menu icon's menu before
    // navigationBefore (either null: at the end), checked as the saved or default choice.
    void AddMenuItems(QAction* trayBefore, QAction* navigationBefore);

    // The saved choice, else the default: on where the popup cannot place itself (Wayland) or
    // no tray holds the program. The default is asked afresh, since at login a program may
    // start before the panel that holds its tray.
    bool DesktopNotificationsChosen() const { return saved_.value_or(DefaultChoice()); }
    static bool DefaultChoice();

    // Who shows the popup when it is the popup's turn (none: nobody).
    void SetPopUp(std::function<void(plenko::TDataResult*)> popUp) { popUp_ = std::move(popUp); }
    // The list of tab in result has new items, found while the window was out of view: they
    // are counted on the tray and announced on the desktop or by the popup. result is read
    // during the call only.
    void AnnounceNewItems(plenko::BrowseType tab, plenko::TDataResult& result);
    // marked items of tab were marked new while the window was out of view.
    void Count(plenko::BrowseType tab, int marked);
    // The window is back in view: badge and hint go.
    void ClearCounts();
    // After a language switch: the hint in the new language, counts kept.
    void Retitle();
    // Sign-out and exit: the notice is taken off the screen and the counts go.
    void Dismiss();
    // Loads fail (failing), with the state lines the hint shows; also after a sign-in, when the
    // server may have changed.
    void ShowHealth(bool failing, QStringList stateLines);

    // Read-outs for tests.
    int BadgeCount() const;
    int TabCount(plenko::BrowseType tab) const { return counts_[tab]; }
    QString Hint() const;
    bool ShowsFailure() const { return failing_; }
    DesktopNotifications& Notifications() { return *notifications_; }
    QAction* TrayItem() const { return trayItem_; }
    QAction* NavigationItem() const { return navigationItem_; }

signals:
    // The user chose the action of the notice for tab: the main window comes into view there,
    // taking the focus with the desktop's activation token where one came.
    void openRequested(plenko::BrowseType tab, const QString& activationToken);

private:
    // Announces the new items of result on the desktop when that is chosen and the desktop
    // offers it, in a notice of the list's own that replaces only that list's earlier one;
    // false when it is the popup's turn.
    bool AnnounceOnDesktop(const plenko::TDataResult& result);
    void Choose(bool on);
    void ShowCounts();

    TrayMenus& menus_;
    std::function<QString(plenko::BrowseType)> tabCaption_;
    std::function<void(const std::string&)> report_;
    std::function<void(plenko::TDataResult*)> popUp_;
    DesktopNotifications* notifications_;
    QAction* trayItem_ = nullptr;
    QAction* navigationItem_ = nullptr;
    std::optional<bool> saved_;
    std::array<int, plenko::kBrowseTypeCount> counts_{};
    // The program's name, as the tray menus last set the hint.
    QString baseHint_;
    bool failing_ = false;
    QStringList stateLines_;
};

}  // namespace mainform

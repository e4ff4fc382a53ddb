// How the tabs' loads fare: per tab, the outcome of its last load and the growing wait before the
// timer asks for a failing list again; for the tray, whether the program is failing the user
// (the server cannot be reached, the session is lost, a list cannot be read) and when a list
// last loaded.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

#include "api/ApiState.h"
#include "platform/RetryWait.h"

namespace mainform {

class SyncHealth {
public:
    enum class Outcome { Unknown, Loaded, CannotConnect, DataFailure };

    // A load of tab worked: its wait ends. The server answers again, so the tabs that failed to
    // reach it wait no longer either; a tab whose list cannot be read keeps its wait.
    void Succeeded(plenko::BrowseType tab);
    // A load of tab failed: it waits longer before the timer asks again.
    void Failed(plenko::BrowseType tab, Outcome how);
    // The server refused to sign in again: nothing works until the user signs in.
    void SessionLost() { sessionLost_ = true; }
    // The user asked for the tab (a click on it, a reload): its wait ends; its outcome stays
    // until the load says otherwise.
    void UserAsked(plenko::BrowseType tab) { waits_[tab].Reset(); }
    void UserAskedAll();
    // A new sign-in: nothing is known.
    void Reset();

    bool Waiting(plenko::BrowseType tab) const;
    int64_t WaitLeftMs(plenko::BrowseType tab) const;
    const platform::RetryWait& Wait(plenko::BrowseType tab) const { return waits_[tab]; }
    Outcome LastOutcome(plenko::BrowseType tab) const { return outcomes_[tab]; }

    bool Failing() const;
    // The tray's state lines in the current language: what fails, then when a list last
    // loaded (wall clock); empty when nothing fails. caption gives a tab's caption.
    QStringList StateLines(const std::function<QString(plenko::BrowseType)>& caption) const;

private:
    std::array<platform::RetryWait, plenko::kBrowseTypeCount> waits_{};
    std::array<Outcome, plenko::kBrowseTypeCount> outcomes_{};
    bool sessionLost_ = false;
    double lastLoadedWall_ = 0;  // wall clock day count; 0: never
};

// The wall clock's day count as the tray shows it: the time of day, with the date when it is
// not the day of now.
QString RefreshTimeText(double dayCount, double now);

}  // namespace mainform

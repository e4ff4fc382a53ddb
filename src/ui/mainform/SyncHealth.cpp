/*
 * Keeps a retry wait and a last outcome for each tab, and turns them into the tray's state lines.
 * Succeeded and Failed record how loads end, and a success also clears the connection failures of
 * the other tabs. Waits run on monotonic time, while the last load is kept as wall clock time
 * because it is shown to the user.
 */
#include "ui/mainform/SyncHealth.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <cmath>

#include "platform/Clock.h"
#include "strings/StringsUnit.h"
#include "ui/widgets/QtText.h"

using plenko::ui::ToQ;
using StringsUnit::TextId;

namespace mainform {

void SyncHealth::Succeeded(plenko::BrowseType tab) {
    waits_[tab].Reset();
    outcomes_[tab] = Outcome::Loaded;
    for (plenko::BrowseType other : plenko::BrowseTypes) {
        // Only a failed connection is disproved by another tab's success; DataFailure belongs to
        // its own list and stays.
        if (outcomes_[other] != Outcome::CannotConnect) continue;
        waits_[other].Reset();
        outcomes_[other] = Outcome::Unknown;
    }
    sessionLost_ = false;
    lastLoadedWall_ = platform::Now();
}

void SyncHealth::Failed(plenko::BrowseType tab, Outcome how) {
    waits_[tab].Failed(platform::MonotonicNow());
    outcomes_[tab] = how;
}

void SyncHealth::UserAskedAll() {
    for (platform::RetryWait& wait : waits_) wait.Reset();
}

void SyncHealth::Reset() {
    UserAskedAll();
    outcomes_.fill(Outcome::Unknown);
    sessionLost_ = false;
}

bool SyncHealth::Waiting(plenko::BrowseType tab) const {
    return waits_[tab].Waiting(platform::MonotonicNow());
}

int64_t SyncHealth::WaitLeftMs(plenko::BrowseType tab) const {
    return waits_[tab].WaitLeftMs(platform::MonotonicNow());
}

bool SyncHealth::Failing() const {
    if (sessionLost_) return true;
    for (Outcome outcome : outcomes_) {
        if (outcome == Outcome::CannotConnect || outcome == Outcome::DataFailure) return true;
    }
    return false;
}

QStringList SyncHealth::StateLines(
    const std::function<QString(plenko::BrowseType)>& caption) const {
    if (!Failing()) return {};
    QStringList lines;
    QStringList unreadable;
    bool unreachable = false;
    for (plenko::BrowseType tab : plenko::BrowseTypes) {
        if (outcomes_[tab] == Outcome::CannotConnect) unreachable = true;
        if (outcomes_[tab] == Outcome::DataFailure) unreadable << caption(tab);
    }
    // One cause is named, the widest first: a lost session hides an unreachable server, which
    // hides unreadable lists.
    if (sessionLost_) {
        lines << ToQ(StringsUnit::Text(TextId::rstraysessionlost));
    } else if (unreachable) {
        lines << ToQ(StringsUnit::Text(TextId::rstraycannotconnect));
    } else {
        // Failing() was true and the two wider causes are ruled out, so at least one caption is in
        // the list.
        const std::string lists = unreadable.join(QStringLiteral(", ")).toStdString();
        lines << ToQ(StringsUnit::Format(TextId::rstraylistfailed, lists.c_str()));
    }
    if (lastLoadedWall_ != 0) {
        const std::string when = RefreshTimeText(lastLoadedWall_, platform::Now()).toStdString();
        lines << ToQ(StringsUnit::Format(TextId::rstraylastrefresh, when.c_str()));
    }
    return lines;
}

QString RefreshTimeText(double dayCount, double now) {
    const double day = std::floor(dayCount);
    // The fraction of the day in milliseconds: 45000.75 gives 64800000, shown as 18:00.
    const auto ms = static_cast<int>(std::llround((dayCount - day) * 86400000.0));
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(day));
    // A fraction just below 1 can round up to 86400000, which is no valid time of day; the cap
    // keeps it at 23:59 of the same day.
    const QTime time = QTime::fromMSecsSinceStartOfDay(std::min(ms, 86399999));
    const QString clock = time.toString(QStringLiteral("HH:mm"));
    if (std::floor(now) == day) return clock;
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + clock;
}

}  // namespace mainform

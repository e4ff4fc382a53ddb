/*
 * Takes word of new list items and passes it to the desktop's notification service or, when that
 * declines, to the popup callback, while the tray icon keeps a running total. AnnounceNewItems
 * counts first and picks the channel second, so the badge grows whichever channel speaks. Changes
 * to the counts, the failure state or the base hint end in ShowCounts, which rebuilds icon and
 * tooltip from scratch. The tray object must exist before construction, since the constructor
 * already reads its hint and draws on it.
 */
#include "ui/mainform/Announcer.h"

#include <QAction>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QUrl>
#include <algorithm>

#include "api/PlenkoAPIUnit.h"
#include "api/Settings.h"
#include "i18n/PlainToolTip.h"
#include "platform/Trace.h"
#include "plenko/Version.h"
#include "strings/StringsUnit.h"
#include "ui/look/Pictures.h"
#include "ui/mainform/TrayMenus.h"
#include "ui/widgets/DesktopNotifications.h"
#include "ui/widgets/QtText.h"
#include "ui/widgets/TrayBadge.h"

using plenko::ui::ToQ;
using StringsUnit::TextId;

namespace mainform {
namespace {

const char kChoiceSetting[] = "/Notify/Desktop";

// The tray draws these pictures itself, at each size it asks for, with the badge on top.
const char kTrayPicture[] = ":/icons/app.svg";
const char kFailingTrayPicture[] = ":/icons/app-offline.svg";

// The server as the hint names it: its host, with the port when the address gives one; never
// a user or password that the address may carry.
QString ServerHost(const std::string& address) {
    QUrl url(ToQ(address), QUrl::StrictMode);
    if (url.host().isEmpty() && address.find("://") == std::string::npos)
        url = QUrl(ToQ("http://" + address), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return {};
    const QString host = url.host();
    // QUrl gives an IPv6 host without its brackets, so they are put back to keep the port apart:
    // "::1" with port 8080 is shown as "[::1]:8080".
    const QString shown = host.contains(QLatin1Char(':')) ? "[" + host + "]" : host;
    // port() is -1 when the address names none, and the host then stands alone.
    return url.port() < 0 ? shown : shown + ":" + QString::number(url.port());
}

// As the popup lists them: the first six items marked new, "#id title" each.
QStringList NewRows(const plenko::TDataResult& result) {
    QStringList rows;
    if (!result.Data) return rows;
    for (const plenko::TListRow& row : result.Data->Rows) {
        if (!row.New) continue;
        if (rows.size() == DesktopNotifications::kMaxRows) break;
        rows << ToQ("#" + row.Id + " " + row.Title);
    }
    return rows;
}

}  // namespace

Announcer::Announcer(TrayMenus& menus, std::function<QString(plenko::BrowseType)> tabCaption,
                     std::function<void(const std::string&)> report)
    : menus_(menus),
      tabCaption_(std::move(tabCaption)),
      report_(std::move(report)),
      notifications_(new DesktopNotifications(this)) {
    // An empty value means no saved choice, and DesktopNotificationsChosen then works out the
    // default at each call.
    saved_ = plenko::ReadSettingFlag(kChoiceSetting);
    baseHint_ = menus_.Tray()->property("hint").toString();
    connect(notifications_, &DesktopNotifications::actionInvoked, this,
            [this](int channel, const QString& activationToken) {
                // The channel is used as a position in BrowseTypes, so a number outside 0 to
                // kBrowseTypeCount - 1 is dropped here instead of reading past the end.
                if (channel >= 0 && channel < plenko::kBrowseTypeCount)
                    emit openRequested(plenko::BrowseTypes[static_cast<size_t>(channel)],
                                       activationToken);
            });
    Retitle();
}

Announcer::~Announcer() = default;

bool Announcer::DefaultChoice() {
    // The prefix test also matches platform names such as "wayland-egl".
    return QGuiApplication::platformName().startsWith(QStringLiteral("wayland")) ||
           !TrayMenus::SystemTrayAvailable();
}

void Announcer::AddMenuItems(QAction* trayBefore, QAction* navigationBefore) {
    const std::array<QAction*, 2> items = menus_.AddSetting(
        {"MenuItemDesktopNotify", QString::fromUtf8("桌面通知"),
         [this] { return DesktopNotificationsChosen(); }, [this](bool on) { Choose(on); }},
        trayBefore, navigationBefore, this);
    trayItem_ = items[0];
    navigationItem_ = items[1];
}

void Announcer::Choose(bool on) {
    // A choice the file did not take would be gone after a restart: the items go back to what
    // is saved (the menus show it once this returns) and the user is told why.
    std::string reason;
    if (!plenko::WriteSettingFlag(kChoiceSetting, on, &reason)) {
        plenko::Trace("DesktopNotifications", reason);
        if (report_) report_(StringsUnit::Format(TextId::rserrorsavesettings, reason.c_str()));
        return;
    }
    // Reached only after the write succeeded, so saved_ and the settings file agree.
    saved_ = on;
    if (!on) notifications_->Close();
}

void Announcer::AnnounceNewItems(plenko::BrowseType tab, plenko::TDataResult& result) {
    if (result.Data) {
        const auto& rows = result.Data->Rows;
        Count(tab, static_cast<int>(std::count_if(rows.begin(), rows.end(),
                                                  [](const auto& row) { return row.New; })));
    }
    // The popup is the fallback: it runs only when AnnounceOnDesktop returned false, so one result
    // is never announced on both channels.
    if (!AnnounceOnDesktop(result) && popUp_) popUp_(&result);
}

void Announcer::Count(plenko::BrowseType tab, int marked) {
    if (marked <= 0) return;
    // Counts add up over loads until ClearCounts: 3 new items and then 2 more make 5 for the tab.
    counts_[tab] += marked;
    ShowCounts();
}

bool Announcer::AnnounceOnDesktop(const plenko::TDataResult& result) {
    // Both conditions are asked for each result, so a changed choice or a service that has gone
    // takes effect with the next announcement.
    if (!DesktopNotificationsChosen() || !DesktopNotifications::ServiceOffered()) return false;
    const QStringList rows = NewRows(result);
    const int kind = static_cast<int>(result.Type);
    // A result type outside 0 to 3 falls back to the first entry, which keeps the index in range:
    // 7 is treated like 0.
    const plenko::BrowseType type = plenko::BrowseTypes[kind < 0 || kind > 3 ? 0 : kind];
    const std::string& listName = plenko::BrowseTypeListNames[type];
    const QString summary = ToQ(StringsUnit::Format(TextId::rspopwindowtitle, listName.c_str(),
                                                    static_cast<int>(rows.size())));
    notifications_->Show(static_cast<int>(type), summary, rows);
    plenko::Trace("DesktopNotification sent.", "`");
    return true;
}

void Announcer::ClearCounts() {
    // Count adds only positive numbers, so a total of 0 means that every tab is at 0 and the tray
    // needs no redraw.
    if (BadgeCount() == 0) return;
    counts_.fill(0);
    ShowCounts();
}

void Announcer::Retitle() {
    // The base is read from the "hint" property and not from the tooltip, which ShowCounts
    // overwrites with the full text; reading that back would repeat the host and count lines. The
    // menus must therefore have set the property in the new language before this runs.
    baseHint_ = menus_.Tray()->property("hint").toString();
    notifications_->SetApplication(
        ToQ(StringsUnit::Text(TextId::rsappname)), QStringLiteral(PLENKO_APP_ID),
        PicturePixmap(QStringLiteral("app"), QSize(64, 64), 1.0).toImage());
    notifications_->SetActionLabel(ToQ(StringsUnit::Text(TextId::rsopenmainwindow)));
    ShowCounts();
}

void Announcer::Dismiss() {
    notifications_->Close();
    ClearCounts();
}

void Announcer::ShowHealth(bool failing, QStringList stateLines) {
    // Both values are stored before the single redraw, so the icon and the state lines change
    // together.
    failing_ = failing;
    stateLines_ = std::move(stateLines);
    ShowCounts();
}

int Announcer::BadgeCount() const {
    int total = 0;
    for (int count : counts_) total += count;
    return total;
}

QString Announcer::Hint() const {
    QString hint = baseHint_;
    // The address is read at each redraw, so a changed server appears in the hint only once
    // something calls ShowCounts.
    const QString host = ServerHost(plenko::User.Url);
    if (!host.isEmpty()) hint += "\n" + host;
    for (const QString& line : stateLines_) hint += "\n" + line;
    for (plenko::BrowseType tab : plenko::BrowseTypes) {
        if (counts_[tab] > 0)
            hint += QStringLiteral("\n%1: %2").arg(tabCaption_(tab)).arg(counts_[tab]);
    }
    return hint;
}

void Announcer::ShowCounts() {
    QSystemTrayIcon* tray = menus_.Tray();
    const char* picture = failing_ ? kFailingTrayPicture : kTrayPicture;
    // The badge shows the sum over the tabs while the hint splits it: counts of 2 and 3 give a
    // badge of 5 and two lines in the hint.
    tray->setIcon(traybadge::BadgedIcon(QString::fromLatin1(picture), BadgeCount()));
    tray->setToolTip(plenko::ui::PlainToolTip(Hint()));
}

}  // namespace mainform

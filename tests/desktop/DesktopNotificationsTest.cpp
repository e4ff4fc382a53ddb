// The sender of desktop notifications against a notification service of our own on the private
// bus: what a notice carries, how notices replace each other, and whose signals count.
#include <gmock/gmock.h>

#include <QDBusMessage>
#include <QImage>
#include <QSignalSpy>
#include <vector>

#include "desktop/NotificationServiceDouble.h"
#include "support/desktop/DesktopFixture.h"
#include "ui/widgets/DesktopNotifications.h"

using namespace desktoptest;
using testing::ElementsAre;

namespace {

const QString kSummary = QString::fromUtf8("新的条目: bugs [7]");

QImage Icon() {
    QImage icon(48, 48, QImage::Format_ARGB32);
    icon.fill(QColor(0x14, 0x5B, 0xCC));
    return icon;
}

class DesktopNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        notifications.SetApplication(QString::fromUtf8("Plenko桌面提醒工具"),
                                     QStringLiteral("org.plenko.notifier"), Icon());
        notifications.SetActionLabel(QString::fromUtf8("打开主窗口"));
    }

    // Waits until the service has received count notices and the sender knows the last number.
    bool WaitForNotices(const NotificationServiceDouble& service, int count) {
        return WaitUntil(
            [&] {
                const QList<ReceivedNotice> notices = service.Notices();
                return notices.size() == count && !notifications.Sending() &&
                       notifications.CurrentId(0) == notices.last().id;
            },
            kPatience);
    }

    DesktopNotifications notifications;
};

TEST_F(DesktopNotificationsTest, OfferedOnlyWhileTheServiceNameHasAnOwner) {
    EXPECT_FALSE(DesktopNotifications::ServiceOffered());
    {
        NotificationServiceDouble service;
        EXPECT_TRUE(DesktopNotifications::ServiceOffered());
    }
    EXPECT_FALSE(DesktopNotifications::ServiceOffered());
}

TEST_F(DesktopNotificationsTest, NoticeCarriesTitleFirstSixRowsNameIconAndAction) {
    // A title is the server's text: whether "<" and "&" need escaping depends on the service.
    struct Case {
        const char* name;
        QStringList capabilities;
        QString hostileRow;
    };
    const QString hostile = QString::fromUtf8("#47 <b>库存</b> & 价格");
    const std::vector<Case> cases = {
        {"plain body", {"actions", "body"}, hostile},
        {"markup body",
         {"actions", "body", "body-markup"},
         QString::fromUtf8("#47 &lt;b&gt;库存&lt;/b&gt; &amp; 价格")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            NotificationServiceDouble service(c.capabilities);
            QStringList rows = {hostile};
            for (int id = 1; id <= 6; ++id) rows << QString::fromUtf8("#%1 演示缺陷").arg(id);
            notifications.Show(0, kSummary, rows);
            ASSERT_TRUE(WaitForNotices(service, 1));

            const ReceivedNotice notice = service.Notices().first();
            EXPECT_EQ(notice.summary, kSummary);
            QStringList expected = {c.hostileRow};
            for (int id = 1; id <= 5; ++id) expected << QString::fromUtf8("#%1 演示缺陷").arg(id);
            EXPECT_EQ(notice.body.split('\n'), expected);
            EXPECT_EQ(notice.appName, QString::fromUtf8("Plenko桌面提醒工具"));
            EXPECT_EQ(notice.appIcon, QStringLiteral("org.plenko.notifier"));
            EXPECT_EQ(notice.desktopEntry, QStringLiteral("org.plenko.notifier"));
            EXPECT_EQ(notice.imageSize, QSize(48, 48));
            EXPECT_EQ(notice.actions, QStringList({"default", QString::fromUtf8("打开主窗口")}));
            EXPECT_EQ(notice.replacesId, 0u);
            EXPECT_EQ(notice.expireTimeout, -1);
        }
        // A service that has gone takes its notices along: the next one replaces nothing.
        EXPECT_TRUE(WaitUntil([&] { return notifications.CurrentId(0) == 0; }, kPatience));
    }
}

TEST_F(DesktopNotificationsTest, EachNoticeReplacesTheOneBefore) {
    NotificationServiceDouble service;
    notifications.Show(0, "first", {"#1 a"});
    ASSERT_TRUE(WaitForNotices(service, 1));
    const uint first = service.Notices().first().id;

    // Asked three times in a row: the one still on its way is replaced by the newest.
    notifications.Show(0, "second", {"#2 b"});
    notifications.Show(0, "third", {"#3 c"});
    notifications.Show(0, "fourth", {"#4 d"});
    ASSERT_TRUE(WaitForNotices(service, 3));
    QList<ReceivedNotice> notices = service.Notices();
    EXPECT_EQ(notices[1].summary, "second");
    EXPECT_EQ(notices[1].replacesId, first);
    EXPECT_EQ(notices[2].summary, "fourth");
    EXPECT_EQ(notices[2].replacesId, first);

    // Once the user has dismissed it, the next one is a notice of its own.
    service.Dismiss(first);
    ASSERT_TRUE(WaitUntil([&] { return notifications.CurrentId(0) == 0; }, kPatience));
    notifications.Show(0, "fifth", {"#5 e"});
    ASSERT_TRUE(WaitForNotices(service, 4));
    notices = service.Notices();
    EXPECT_EQ(notices[3].replacesId, 0u);
    EXPECT_NE(notices[3].id, first);

    notifications.Close();
    ASSERT_TRUE(WaitUntil([&] { return !service.CloseCalls().isEmpty(); }, kPatience));
    EXPECT_THAT(service.CloseCalls(), ElementsAre(notices[3].id));
    EXPECT_EQ(notifications.CurrentId(0), 0u);
}

TEST_F(DesktopNotificationsTest, CloseWhileANoticeIsOnItsWayClosesItWhenNumbered) {
    NotificationServiceDouble service;
    notifications.Show(0, "first", {"#1 a"});
    notifications.Close();
    ASSERT_TRUE(WaitUntil([&] { return !service.CloseCalls().isEmpty(); }, kPatience));
    ASSERT_EQ(service.Notices().size(), 1);
    EXPECT_THAT(service.CloseCalls(), ElementsAre(service.Notices().first().id));
}

TEST_F(DesktopNotificationsTest, OnlyTheServiceChoosingOurNoticesActionCounts) {
    NotificationServiceDouble service;
    notifications.Show(0, kSummary, {"#1 a"});
    ASSERT_TRUE(WaitForNotices(service, 1));
    const uint id = service.Notices().first().id;
    QSignalSpy opened(&notifications, &DesktopNotifications::actionInvoked);

    // A stranger on the bus that sends the service's signal for our notice.
    QDBusConnection stranger = StrangerConnection();
    QDBusMessage forged = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
    forged << id << QStringLiteral("default");
    stranger.send(forged);
    service.InvokeAction(id + 1);                       // another program's notice
    service.InvokeAction(id, QStringLiteral("other"));  // an action we never offered
    EXPECT_FALSE(opened.wait(500));
    EXPECT_EQ(opened.count(), 0);
    EXPECT_EQ(notifications.CurrentId(0), id);

    service.InvokeAction(id);
    ASSERT_TRUE(WaitUntil([&] { return opened.count() == 1; }, kPatience));
    QDBusConnection::disconnectFromBus(stranger.name());
}

// The token a click hands over goes to the window only when it is one, and only for the notice
// it came with.
TEST_F(DesktopNotificationsTest, ActionCarriesTheActivationTokenSentWithIt) {
    NotificationServiceDouble service;
    notifications.Show(0, kSummary, {"#1 a"});
    ASSERT_TRUE(WaitForNotices(service, 1));
    const uint id = service.Notices().first().id;
    QSignalSpy opened(&notifications, &DesktopNotifications::actionInvoked);
    struct Case {
        const char* name;
        QString sent;
        uint tokenFor;
        QString received;
    };
    const QString longest(256, QLatin1Char('t'));
    const std::vector<Case> cases = {
        {"a desktop's form", QStringLiteral("tok-7f3c2a"), id, QStringLiteral("tok-7f3c2a")},
        {"the longest", longest, id, longest},
        {"none sent", QString(), id, QString()},
        {"for another notice", QStringLiteral("tok-1"), id + 1, QString()},
        {"too long", QString(257, QLatin1Char('t')), id, QString()},
        {"a space", QStringLiteral("a b"), id, QString()},
        {"a line end", QStringLiteral("a\nb"), id, QString()},
        {"not ASCII", QString::fromUtf8("令牌"), id, QString()},
        {"empty", QStringLiteral(""), id, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        if (c.tokenFor != id) service.InvokeAction(c.tokenFor, QStringLiteral("default"), c.sent);
        service.InvokeAction(id, QStringLiteral("default"), c.tokenFor == id ? c.sent : QString());
        ASSERT_TRUE(WaitUntil([&] { return opened.count() == 1; }, kPatience));
        EXPECT_EQ(opened.first().at(1).toString(), c.received);
    }
}

// On a bus that could start a notification service, it counts as offered before it runs.
TEST(ActivatableNotificationsTest, OfferedWhenTheBusCanStartTheService) {
    EXPECT_TRUE(DesktopNotifications::ServiceOffered());
}

}  // namespace

// New items announced through the desktop's notification service (ours, on the private bus)
// when "桌面通知" is chosen: what the notice carries, its action opening the main window, and
// the popup whenever the notice is not chosen or no service is there.
#include <gmock/gmock.h>

#include <QAction>
#include <QTest>
#include <map>
#include <memory>

#include "desktop/AppOnDesktop.h"
#include "desktop/NotificationServiceDouble.h"
#include "support/TempDir.h"
#include "ui/PopWindowUnit.h"
#include "ui/widgets/DesktopNotifications.h"

using namespace desktoptest;

namespace {

class NewItemsNoticeTest : public AppOnDesktopTest {
protected:
    QAction* TrayItem() { return main().findChild<QAction*>("MenuItemDesktopNotify"); }
    DesktopNotifications& Notices() { return main().Announcements().Notifications(); }

    // Signed in and in the tray, with the bug list seeded.
    void InTheTray(bool desktopNotifications) {
        ShowMain();
        ShowList(plenko::btBug, {1, 2});
        ASSERT_NE(TrayItem(), nullptr);
        if (TrayItem()->isChecked() != desktopNotifications) TrayItem()->trigger();
        ASSERT_EQ(TrayItem()->isChecked(), desktopNotifications);
        MinimiseToTray();
    }
};

TEST_F(NewItemsNoticeTest, NoticeCarriesTheNewItemsAndItsActionOpensTheMainWindow) {
    NotificationServiceDouble service;
    // A desktop with a tray: the own popup unless the user chooses otherwise.
    ASSERT_NE(TrayItem(), nullptr);
    EXPECT_FALSE(TrayItem()->isChecked());
    InTheTray(true);
    // The choice is the file's, next to what older copies wrote.
    EXPECT_THAT(testsupport::ReadFile("config.json"),
                testing::ContainsRegex("\"Notify\": \\{\\s*\"Desktop\": true"));

    ShowList(plenko::btBug, {4, 3, 1, 2});
    ASSERT_TRUE(WaitUntil([&] { return service.Notices().size() == 1; }, kPatience));
    const ReceivedNotice notice = service.Notices().first();
    EXPECT_EQ(notice.summary, QString::fromUtf8("新的条目: bugs [2]"));
    EXPECT_EQ(notice.body, QString::fromUtf8("#4 演示条目 4\n#3 演示条目 3"));
    EXPECT_EQ(notice.appName, QString::fromUtf8("Plenko桌面提醒工具"));
    EXPECT_EQ(notice.appIcon, QStringLiteral("org.plenko.notifier"));
    EXPECT_FALSE(notice.imageSize.isEmpty());
    EXPECT_EQ(notice.actions, QStringList({"default", QString::fromUtf8("打开主窗口")}));
    EXPECT_FALSE(windows->pop.isVisible());

    // The next announcement of the same list replaces this notice.
    ShowList(plenko::btBug, {5, 4, 3, 1, 2});
    ASSERT_TRUE(WaitUntil([&] { return service.Notices().size() == 2; }, kPatience));
    EXPECT_EQ(service.Notices()[1].replacesId, notice.id);
    EXPECT_EQ(service.Notices()[1].summary, QString::fromUtf8("新的条目: bugs [1]"));

    ASSERT_TRUE(WaitUntil([&] { return Notices().CurrentId(plenko::btBug) != 0; }, kPatience));
    service.InvokeAction(Notices().CurrentId(plenko::btBug));
    EXPECT_TRUE(WaitUntil([&] { return MainInView(); }, kPatience));
    EXPECT_FALSE(main().IsMinimisedState());
    EXPECT_EQ(main().CurrentTab(), plenko::btBug);
    EXPECT_FALSE(windows->pop.isVisible());
}

// One round of the synchronisation finds new items in several lists: each list keeps a notice
// of its own, and each notice opens its own tab.
TEST_F(NewItemsNoticeTest, EachListHasANoticeOfItsOwnThatOpensItsTab) {
    NotificationServiceDouble service;
    InTheTray(true);
    ShowList(plenko::btStory, {1});
    ShowList(plenko::btTodo, {1});

    ShowList(plenko::btBug, {3, 1, 2});
    ShowList(plenko::btStory, {2, 1});
    ShowList(plenko::btTodo, {2, 1});
    ASSERT_TRUE(WaitUntil([&] { return service.Notices().size() == 3 && !Notices().Sending(); },
                          kPatience));
    // The three lists' notices travel independently, so they may arrive in any order.
    std::map<QString, uint> idBySummary;
    for (const ReceivedNotice& notice : service.Notices()) {
        idBySummary[notice.summary] = notice.id;
        EXPECT_EQ(notice.replacesId, 0u) << notice.summary.toStdString();
    }
    const QString bugs = QString::fromUtf8("新的条目: bugs [1]");
    const QString stories = QString::fromUtf8("新的条目: stories [1]");
    const QString todos = QString::fromUtf8("新的条目: todos [1]");
    ASSERT_EQ(idBySummary.size(), 3u);
    ASSERT_TRUE(idBySummary.count(bugs) && idBySummary.count(stories) && idBySummary.count(todos));
    const uint bugNotice = idBySummary[bugs], storyNotice = idBySummary[stories];

    // The next bugs replace the bug notice alone.
    ShowList(plenko::btBug, {4, 3, 1, 2});
    ASSERT_TRUE(WaitUntil([&] { return service.Notices().size() == 4 && !Notices().Sending(); },
                          kPatience));
    EXPECT_EQ(service.Notices()[3].replacesId, bugNotice);
    EXPECT_EQ(Notices().CurrentId(plenko::btStory), storyNotice);

    service.InvokeAction(storyNotice);
    ASSERT_TRUE(WaitUntil([&] { return MainInView() && main().CurrentTab() == plenko::btStory; },
                          kPatience));
    service.InvokeAction(bugNotice);
    EXPECT_TRUE(WaitUntil([&] { return main().CurrentTab() == plenko::btBug; }, kPatience));
    EXPECT_TRUE(MainInView());
}

TEST_F(NewItemsNoticeTest, PopupShowsWhenTheNoticeIsNotChosenOrNotOffered) {
    struct Case {
        const char* name;
        bool serviceRunning;
        bool chosen;
    };
    const std::vector<Case> cases = {
        {"service running, popup chosen", true, false},
        {"notices chosen, no service", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<NotificationServiceDouble> service;
        if (c.serviceRunning) service = std::make_unique<NotificationServiceDouble>();
        ASSERT_EQ(DesktopNotifications::ServiceOffered(), c.serviceRunning);
        InTheTray(c.chosen);

        ShowList(plenko::btBug, {3, 1, 2});
        EXPECT_TRUE(windows->pop.isVisible());
        EXPECT_EQ(windows->pop.windowTitle(), QString::fromUtf8("新的条目: bugs [1]"));
        QTest::qWait(200);
        if (service) {
            EXPECT_TRUE(service->Notices().isEmpty());
        }
        windows->pop.Dismiss();
        // The next case starts from a fresh set of windows.
        windows.reset();
        windows = std::make_unique<AppWindows>();
    }
}

}  // namespace

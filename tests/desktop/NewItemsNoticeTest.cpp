// New items announced through the desktop's notification service (ours, on the private bus)
// when "桌面通知" is chosen: what the notice carries, its action opening the main window, and
// the popup whenever the notice is not chosen or no service is there.
#include <gmock/gmock.h>

#include <QAction>
#include <memory>

#include "AppOnDesktop.h"
#include "DesktopNotifications.h"
#include "NotificationServiceDouble.h"
#include "PopWindowUnit.h"
#include "support/TempDir.h"

using namespace desktoptest;

namespace {

class NewItemsNoticeTest : public AppOnDesktopTest {
protected:
    QAction* TrayItem() { return main().findChild<QAction*>("MenuItemDesktopNotify"); }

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
    ASSERT_TRUE(WaitUntil([&] { return service.Notices().size() == 1; }));
    const ReceivedNotice notice = service.Notices().first();
    EXPECT_EQ(notice.summary, QString::fromUtf8("新的条目: bugs [2]"));
    EXPECT_EQ(notice.body, QString::fromUtf8("#4 演示条目 4\n#3 演示条目 3"));
    EXPECT_EQ(notice.appName, QString::fromUtf8("Plenko桌面提醒工具"));
    EXPECT_EQ(notice.appIcon, QStringLiteral("org.plenko.notifier"));
    EXPECT_FALSE(notice.imageSize.isEmpty());
    EXPECT_EQ(notice.actions, QStringList({"default", QString::fromUtf8("打开主窗口")}));
    EXPECT_FALSE(windows->pop.isVisible());

    // The next announcement replaces this notice.
    ShowList(plenko::btBug, {5, 4, 3, 1, 2});
    ASSERT_TRUE(WaitUntil([&] { return service.Notices().size() == 2; }));
    EXPECT_EQ(service.Notices()[1].replacesId, notice.id);
    EXPECT_EQ(service.Notices()[1].summary, QString::fromUtf8("新的条目: bugs [1]"));

    ASSERT_TRUE(WaitUntil([&] { return main().Announcements().Notifications().CurrentId() != 0; }));
    service.InvokeAction(main().Announcements().Notifications().CurrentId());
    EXPECT_TRUE(WaitUntil([&] { return MainInView(); }));
    EXPECT_FALSE(main().IsMinimisedState());
    EXPECT_FALSE(windows->pop.isVisible());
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

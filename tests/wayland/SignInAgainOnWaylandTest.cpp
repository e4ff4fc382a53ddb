// A desktop with a tray on Wayland (a StatusNotifierWatcher of our own, as KDE's panel runs
// one): signing in again after a sign-out from the tray brings the main window back on the
// screen, whatever state it was left in.
#include <QAction>
#include <QSystemTrayIcon>
#include <QWindow>

#include "desktop/StatusNotifierWatcherDouble.h"
#include "support/DriveWindows.h"
#include "support/Standin.h"
#include "wayland/AppOnWayland.h"

using namespace waylandtest;

namespace {

class SignInAgainOnWaylandTest : public AppOnWaylandTest {
protected:
    void SetUp() override {
        // Before the first tray icon, which asks for the watcher only once.
        if (Desktop()) watcher = std::make_unique<desktoptest::StatusNotifierWatcherDouble>();
        AppOnWaylandTest::SetUp();
    }

    void SignInByHand(const std::string& url) { testsupport::SignInByHand(windows->login, url); }

    bool LoginOnScreen() {
        const QWidget& login = windows->login;
        return Covered() >= login.width() * login.height() * 3 / 4;
    }

    std::unique_ptr<desktoptest::StatusNotifierWatcherDouble> watcher;
};

TEST_F(SignInAgainOnWaylandTest, MainWindowMinimisedBeforeTheSignOutComesBackOnTheScreen) {
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    testsupport::Standin standin;
    windows->login.show();
    ASSERT_TRUE(WaitUntil([&] { return LoginOnScreen(); }, kPatience)) << Desktop()->Log();
    SignInByHand(standin.BaseUrl());
    ASSERT_TRUE(
        WaitUntil([&] { return !windows->login.isVisible() && MainOnScreen(); }, kPatience));

    // The title bar's button: minimised, then hidden into the tray.
    main().windowHandle()->setWindowStates(Qt::WindowMinimized);
    ASSERT_TRUE(
        WaitUntil([&] { return main().MinimisedToTray() && !main().isVisible(); }, kPatience));
    ASSERT_TRUE(StaysEmpty());

    main().findChild<QAction*>("MenuItemLogout")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return LoginOnScreen(); }, kPatience));
    SignInByHand(standin.BaseUrl());

    EXPECT_TRUE(WaitUntil([&] { return !windows->login.isVisible() && MainOnScreen(); }, kPatience))
        << "nothing on the screen but the tray icon";
    QTest::qWait(300);
    EXPECT_TRUE(MainOnScreen()) << "the window went again";
    EXPECT_FALSE(main().IsMinimisedState());
}

}  // namespace

// Signing in again after a sign-out from the tray brings the main window back normal and in
// front, whatever state it was left in, as the X server and the window manager hold it. Both
// managers drop WM_STATE when the program withdraws its minimised window, so the window's own
// minimised state outlives the hide; the tray is a StatusNotifierItem host, as on KDE or LXQt.
#include <QAction>
#include <QTest>

#include "desktop/AppOnDesktop.h"
#include "desktop/StatusNotifierWatcherDouble.h"
#include "support/DriveWindows.h"
#include "support/Standin.h"

using namespace desktoptest;

namespace desktoptest {
// The manager's name in the test's description.
void PrintTo(WindowManager manager, std::ostream* out) {
    *out << NameOf(manager);
}
}  // namespace desktoptest

namespace {

class SignInAgainTest : public AppOnDesktopTest, public testing::WithParamInterface<WindowManager> {
protected:
    // Qt asks once per program whether a tray host is there: the watcher runs before any window
    // and for the whole suite.
    static void SetUpTestSuite() { watcher = new StatusNotifierWatcherDouble; }
    static void TearDownTestSuite() {
        delete watcher;
        watcher = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(HostDesktop(), nullptr);
        ASSERT_NO_THROW(HostDesktop()->UseWindowManager(GetParam()));
        AppOnDesktopTest::SetUp();
    }

    void SignInByHand(const std::string& url) { testsupport::SignInByHand(windows->login, url); }

    static StatusNotifierWatcherDouble* watcher;
};

StatusNotifierWatcherDouble* SignInAgainTest::watcher = nullptr;

TEST_P(SignInAgainTest, MainWindowMinimisedBeforeTheSignOutComesBackInFront) {
    testsupport::Standin standin;
    TLoginForm& login = windows->login;
    ShowManaged(&login);
    SignInByHand(standin.BaseUrl());
    ASSERT_TRUE(WaitUntil([&] { return MainInView(); }, kPatience));
    // The sign-in's own activation must reach the window manager before the minimise, or it
    // brings the window straight back.
    ASSERT_TRUE(WaitUntil([&] { return probe.ActiveWindow() == XId(&main()); }, kPatience));
    MinimiseToTray();

    main().findChild<QAction*>("MenuItemLogout")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return probe.Viewable(XId(&login)); }, kPatience));
    SignInByHand(standin.BaseUrl());

    EXPECT_TRUE(WaitUntil([&] { return MainInView(); }, kPatience)) << "nothing but the tray icon";
    EXPECT_TRUE(WaitUntil([&] { return probe.ActiveWindow() == XId(&main()); }, kPatience));
    EXPECT_FALSE(main().IsMinimisedState());
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SignInAgainTest,
                         testing::Values(WindowManager::Icewm, WindowManager::Openbox),
                         [](const testing::TestParamInfo<WindowManager>& info) {
                             return NameOf(info.param);
                         });

}  // namespace

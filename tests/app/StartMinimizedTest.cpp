// A start with --minimized, as at login, read from a real X server with a window manager and a
// tray (Xvfb and icewm): signed in automatically, only the tray icon appears, also while the
// server cannot be reached yet; the login window comes up when the user must act.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/AppProcess.h"
#include "support/LoopbackServer.h"
#include "support/Standin.h"
#include "support/desktop/XDesktop.h"
#include "support/desktop/XProbe.h"

namespace {

using namespace apptest;
using desktoptest::XDesktop;
using desktoptest::XProbe;

// Window widths in pixels, by which the tests tell the two windows apart. They hold only with the
// scaling switched off and the font DPI fixed at 96, as OnDesktop() sets them.
constexpr int kLoginWidth = 285;
constexpr int kMainWidth = 350;

class StartMinimizedTest : public ::testing::Test {
protected:
    std::vector<std::string> OnDesktop() const {
        return {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + desktop.Display(),
                "QT_ENABLE_HIGHDPI_SCALING=0", "QT_FONT_DPI=96"};
    }
    // Writes the remembered sign-in for this url before the launch, because the program reads
    // config.json from its starting folder as it comes up.
    std::unique_ptr<AppProcess> StartApp(const std::string& url, bool minimized = true) {
        testsupport::WriteFile(sandbox.Work() / "config.json", RememberedSignIn(url));
        std::vector<std::string> args;
        if (minimized) args.push_back("--minimized");
        return std::make_unique<AppProcess>(sandbox, Start{args, OnDesktop(), {}});
    }
    std::vector<xcb_window_t> Shown(const AppProcess& app) {
        return probe.ShownWindowsOf(static_cast<uint32_t>(app.Pid()));
    }
    std::vector<xcb_window_t> Docked(const AppProcess& app) {
        return probe.DockedWindowsOf(static_cast<uint32_t>(app.Pid()));
    }
    static bool ListsLoaded(const testsupport::Standin& server) {
        const std::vector<std::string> log = server.RequestLog();
        return std::any_of(log.begin(), log.end(), [](const std::string& line) {
            return line.find("m=my&f=todo") != std::string::npos;
        });
    }
    // No window of the program on the screen, over a while, and its icon in the tray.
    void ExpectOnlyTheTrayIcon(AppProcess& app) {
        // The icon docks some time after the start, so it is waited for before the windows are
        // looked at.
        EXPECT_TRUE(WaitUntil([&] { return !Docked(app).empty(); }, 20s)) << app.Stderr();
        // Ten looks 100 ms apart cover about a second: a single look could miss a window that
        // comes up late.
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(Shown(app), std::vector<xcb_window_t>{}) << "a window came up";
            std::this_thread::sleep_for(100ms);
        }
    }

    XDesktop desktop;
    // Built from desktop.Display(), so desktop must stay declared above it; members are also
    // destroyed in reverse, the probe before its X server.
    XProbe probe{desktop.Display()};
    Sandbox sandbox;
};

TEST_F(StartMinimizedTest, SignedInItStartsInTheTrayAndASecondStartShowsTheMainWindow) {
    testsupport::Standin server({"--style", "GET"});
    auto app = StartApp(server.BaseUrl());
    ASSERT_TRUE(WaitUntil([&] { return ListsLoaded(server); }, 30s)) << app->Stderr();
    ExpectOnlyTheTrayIcon(*app);

    // Same sandbox, so the same settings file: this start hands over to the running copy and exits
    // with 0. It goes without --minimized.
    AppProcess second(sandbox, {{}, OnDesktop(), {}});
    ASSERT_EQ(second.WaitForExit(30s), 0) << second.Stderr();
    ASSERT_TRUE(WaitUntil([&] { return Shown(*app).size() == 1; }, 10s));
    EXPECT_EQ(probe.RootGeometry(Shown(*app).front()).width, kMainWidth) << "not the main window";
}

TEST_F(StartMinimizedTest, WaitsInTheTrayForALateServer) {
    // The port is chosen before any server listens, so that the saved address can name it and the
    // server below can take it later.
    const int port = testsupport::ClosedPort();
    auto app = StartApp("http://127.0.0.1:" + std::to_string(port));
    ExpectOnlyTheTrayIcon(*app);

    testsupport::Standin server({"--style", "GET", "--port", std::to_string(port)});
    // Nothing restarts the program here: it must reach the server by trying again on its own.
    ASSERT_TRUE(WaitUntil([&] { return ListsLoaded(server); }, 30s)) << app->Stderr();
    ExpectOnlyTheTrayIcon(*app);
}

TEST_F(StartMinimizedTest, RefusedSignInShowsTheLoginWindow) {
    testsupport::Standin server({"--style", "GET"});
    // Set before the start, or the automatic sign-in could succeed first.
    server.Set("fault", "login-refused");
    auto app = StartApp(server.BaseUrl());
    ASSERT_TRUE(WaitUntil([&] { return Shown(*app).size() == 1; }, 30s)) << app->Stderr();
    EXPECT_EQ(probe.RootGeometry(Shown(*app).front()).width, kLoginWidth);
    EXPECT_EQ(Docked(*app), std::vector<xcb_window_t>{});
}

}  // namespace

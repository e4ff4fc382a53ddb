// A second start brings the running copy's window back, read from a real X server with a window
// manager (Xvfb and icewm, started here): the login window when nobody is signed in, the main
// window when someone is, each from where the user put it away.
#include <gtest/gtest.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/AppProcess.h"
#include "support/Standin.h"
#include "support/desktop/XDesktop.h"
#include "support/desktop/XProbe.h"

namespace {

using namespace apptest;
using desktoptest::XDesktop;
using desktoptest::XProbe;

struct RaiseCase {
    const char* name;
    bool signedIn;
};

void PrintTo(const RaiseCase& c, std::ostream* out) {
    *out << c.name;
}

class RaiseTest : public ::testing::TestWithParam<RaiseCase> {};

TEST_P(RaiseTest, SecondStartBringsTheWindowBack) {
    XDesktop desktop;
    XProbe probe(desktop.Display());
    ASSERT_TRUE(probe.Connected());
    Sandbox sandbox;
    const std::vector<std::string> onDesktop = {"QT_QPA_PLATFORM=xcb",
                                                "DISPLAY=" + desktop.Display(),
                                                "QT_ENABLE_HIGHDPI_SCALING=0", "QT_FONT_DPI=96"};

    std::unique_ptr<testsupport::Standin> server;
    if (GetParam().signedIn) {
        server = std::make_unique<testsupport::Standin>(std::vector<std::string>{"--style", "GET"});
        testsupport::WriteFile(sandbox.Work() / "config.json", RememberedSignIn(server->BaseUrl()));
    }
    AppProcess first(sandbox, {{}, onDesktop, {}});
    const auto shown = [&] { return probe.ShownWindowsOf(static_cast<uint32_t>(first.Pid())); };
    if (server) {
        ASSERT_TRUE(WaitUntil(
            [&] {
                const std::vector<std::string> log = server->RequestLog();
                return std::any_of(log.begin(), log.end(), [](const std::string& line) {
                    return line.find("m=my&f=todo") != std::string::npos;
                });
            },
            30s))
            << first.Stderr();
    }
    // The one window the user sees: the login window, or the main window after the sign-in.
    ASSERT_TRUE(WaitUntil([&] { return shown().size() == 1; }, 30s)) << first.Stderr();
    const xcb_window_t window = shown().front();

    // Put away as the user does, once the window has come up with the focus: minimised (the
    // main window then goes to the tray). The program activates a window it has just shown,
    // and a busy manager that gets that request after the minimise brings the window back.
    ASSERT_TRUE(WaitUntil([&] { return probe.ActiveWindow() == window; }, 10s));
    std::this_thread::sleep_for(300ms);
    probe.Iconify(window);
    ASSERT_TRUE(WaitUntil([&] { return !probe.Viewable(window); }, 10s));
    ASSERT_TRUE(shown().empty());

    AppProcess second(sandbox, {{}, onDesktop, {}});
    ASSERT_EQ(second.WaitForExit(30s), 0) << second.Stderr();
    EXPECT_TRUE(WaitUntil([&] { return probe.Viewable(window); }, 10s));
    EXPECT_EQ(shown(), std::vector<xcb_window_t>{window}) << "another window came instead";
    EXPECT_TRUE(first.Running());
}

INSTANTIATE_TEST_SUITE_P(Windows, RaiseTest,
                         ::testing::Values(RaiseCase{"loginWindow", false},
                                           RaiseCase{"mainWindow", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

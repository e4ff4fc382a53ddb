// A second start brings the running copy's window back, read from a real X server with a window
// manager (Xvfb and icewm, started here): the login window when nobody is signed in, the main
// window when someone is, each from where the user put it away.
#include <gtest/gtest.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AppProcess.h"
#include "XDesktop.h"
#include "XProbe.h"
#include "support/Standin.h"

namespace {

using namespace apptest;
using desktoptest::XDesktop;
using desktoptest::XProbe;

// What XProbe does not read: which program a window belongs to, and the ICCCM request that
// iconifies a window as a click on its minimise button does.
class XClient {
public:
    explicit XClient(const std::string& display) {
        int screenNumber = 0;
        connection_ = xcb_connect(display.c_str(), &screenNumber);
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
        root_ = screens.data->root;
    }
    ~XClient() { xcb_disconnect(connection_); }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    xcb_atom_t Atom(const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr),
            &std::free);
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    uint32_t Pid(xcb_window_t window) {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection_,
                                   xcb_get_property(connection_, 0, window, Atom("_NET_WM_PID"),
                                                    XCB_ATOM_CARDINAL, 0, 1),
                                   nullptr),
            &std::free);
        if (!reply || reply->format != 32 || reply->value_len != 1) return 0;
        return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    }

    void Iconify(xcb_window_t window) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = Atom("WM_CHANGE_STATE");
        event.data.data32[0] = 3;  // IconicState
        xcb_send_event(connection_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(connection_);
    }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};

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
    XClient client(desktop.Display());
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
    const auto shown = [&] {
        std::vector<xcb_window_t> windows;
        for (xcb_window_t w : probe.ClientList())
            if (client.Pid(w) == static_cast<uint32_t>(first.Pid()) && probe.Viewable(w))
                windows.push_back(w);
        return windows;
    };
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

    // Put away as the user does: minimised (the main window then goes to the tray).
    client.Iconify(window);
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

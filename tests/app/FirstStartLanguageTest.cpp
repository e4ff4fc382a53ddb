// A first start (no saved sign-in) speaks the desktop's language: the login window's title, read
// from a real X server, is the one of the language the desktop's locale chooses.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AppProcess.h"
#include "XDesktop.h"
#include "XProbe.h"
#include "plenko/Version.h"

namespace {

using namespace apptest;
using desktoptest::XDesktop;
using desktoptest::XProbe;

// _NET_WM_NAME and _NET_WM_PID of a window, through a connection of the test's own.
class WindowFacts {
public:
    explicit WindowFacts(const std::string& display)
        : connection_(xcb_connect(display.c_str(), nullptr)) {}
    ~WindowFacts() { xcb_disconnect(connection_); }
    WindowFacts(const WindowFacts&) = delete;
    WindowFacts& operator=(const WindowFacts&) = delete;

    std::string Title(xcb_window_t window) {
        const std::string value = Property(window, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), 8);
        return value;
    }
    uint32_t Pid(xcb_window_t window) {
        const std::string value = Property(window, Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32);
        uint32_t pid = 0;
        if (value.size() == sizeof pid) std::memcpy(&pid, value.data(), sizeof pid);
        return pid;
    }

private:
    xcb_atom_t Atom(const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr),
            &std::free);
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }
    std::string Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, int format) {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(
                connection_, xcb_get_property(connection_, 0, window, property, type, 0, 1024),
                nullptr),
            &std::free);
        if (!reply || reply->format != format) return std::string();
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
        return std::string(bytes, static_cast<size_t>(xcb_get_property_value_length(reply.get())));
    }

    xcb_connection_t* connection_;
};

struct LocaleCase {
    const char* name;
    std::vector<std::string> env;  // the desktop's locale
    const char* appName;           // rsappname in the language it should choose
};

void PrintTo(const LocaleCase& c, std::ostream* out) {
    *out << c.name;
}

class FirstStartLanguageTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(FirstStartLanguageTest, LoginWindowSpeaksTheDesktopsLanguage) {
    XDesktop desktop;
    XProbe probe(desktop.Display());
    WindowFacts facts(desktop.Display());
    ASSERT_TRUE(probe.Connected());
    Sandbox sandbox;
    std::vector<std::string> env = {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + desktop.Display(),
                                    "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    env.insert(env.end(), GetParam().env.begin(), GetParam().env.end());
    AppProcess program(sandbox, {{}, env, {}});

    const std::string expected =
        std::string(GetParam().appName) + " " + std::to_string(PLENKO_VERSION_MAJOR) + "." +
        std::to_string(PLENKO_VERSION_MINOR);
    std::string seen;
    const bool shown = WaitUntil(
        [&] {
            for (xcb_window_t w : probe.ClientList()) {
                if (facts.Pid(w) == static_cast<uint32_t>(program.Pid()) && probe.Viewable(w))
                    seen = facts.Title(w);
            }
            return seen == expected;
        },
        30s);
    EXPECT_TRUE(shown) << "title \"" << seen << "\", expected \"" << expected << "\"\n"
                       << program.Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    Locales, FirstStartLanguageTest,
    ::testing::Values(LocaleCase{"English", {"LANG=en_GB.UTF-8"}, "Plenko Desktop Notifier"},
                      LocaleCase{"EnglishAfterAnUnknownOne", {"LANG=fr_FR.UTF-8", "LANGUAGE=fr:en"},
                                 "Plenko Desktop Notifier"},
                      LocaleCase{"French", {"LANG=fr_FR.UTF-8"}, "Plenko桌面提醒工具"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

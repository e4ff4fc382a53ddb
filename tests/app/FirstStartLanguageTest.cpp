// A first start (no saved sign-in) speaks the desktop's language: the login window's title, read
// from a real X server, is the one of the language the desktop's locale chooses.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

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
    ASSERT_TRUE(probe.Connected());
    Sandbox sandbox;
    std::vector<std::string> env = {"QT_QPA_PLATFORM=xcb",
                                    "DISPLAY=" + desktop.Display(),
                                    "LANGUAGE",
                                    "LC_ALL",
                                    "LC_MESSAGES",
                                    "LANG"};
    env.insert(env.end(), GetParam().env.begin(), GetParam().env.end());
    AppProcess program(sandbox, {{}, env, {}});

    const std::string expected = std::string(GetParam().appName) + " " +
                                 std::to_string(PLENKO_VERSION_MAJOR) + "." +
                                 std::to_string(PLENKO_VERSION_MINOR);
    std::string seen;
    const bool shown = WaitUntil(
        [&] {
            for (xcb_window_t w : probe.ShownWindowsOf(static_cast<uint32_t>(program.Pid())))
                seen = probe.Title(w);
            return seen == expected;
        },
        30s);
    EXPECT_TRUE(shown) << "title \"" << seen << "\", expected \"" << expected << "\"\n"
                       << program.Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    Locales, FirstStartLanguageTest,
    ::testing::Values(LocaleCase{"English", {"LANG=en_GB.UTF-8"}, "Plenko Desktop Notifier"},
                      LocaleCase{"EnglishAfterAnUnknownOne",
                                 {"LANG=fr_FR.UTF-8", "LANGUAGE=fr:en"},
                                 "Plenko Desktop Notifier"},
                      LocaleCase{"French", {"LANG=fr_FR.UTF-8"}, "Plenko桌面提醒工具"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

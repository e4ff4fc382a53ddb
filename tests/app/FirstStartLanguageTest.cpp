// A first start (no saved sign-in) speaks the desktop's language: the login window's title, read
// from a real X server, is the one of the language the desktop's locale chooses. Each start sees
// only the fonts of a fontconfig setup of its own, with or without a Chinese font, since the
// fallback to Simplified Chinese needs one.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/AppProcess.h"
#include "plenko/Version.h"
#include "support/desktop/XDesktop.h"
#include "support/desktop/XProbe.h"

namespace {

using namespace apptest;
using desktoptest::XDesktop;
using desktoptest::XProbe;

struct LocaleCase {
    const char* name;
    std::vector<std::string> env;  // the desktop's locale
    bool chineseFont;              // whether fontconfig offers one
    const char* appName;           // rsappname in the language it should choose
};

// Debian's fonts-dejavu-core (Latin only) and fonts-wqy-microhei, which scripts/setup.sh installs.
const char* const kLatinFonts = "/usr/share/fonts/truetype/dejavu";
const char* const kChineseFonts = "/usr/share/fonts/truetype/wqy";

// A fontconfig setup that knows the Latin fonts and, when asked, the Chinese ones: its path.
std::string FontSetup(const Sandbox& sandbox, bool chineseFont) {
    std::string dirs = std::string("<dir>") + kLatinFonts + "</dir>";
    if (chineseFont) dirs += std::string("<dir>") + kChineseFonts + "</dir>";
    const std::filesystem::path file = sandbox.Root() / "fonts.conf";
    testsupport::WriteFile(file.string(),
                           "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                           "<fontconfig>" +
                               dirs + "<cachedir>" + (sandbox.Root() / "font-cache").string() +
                               "</cachedir></fontconfig>\n");
    return file.string();
}

void PrintTo(const LocaleCase& c, std::ostream* out) {
    *out << c.name;
}

class FirstStartLanguageTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(FirstStartLanguageTest, LoginWindowSpeaksTheDesktopsLanguage) {
    for (const char* folder : {kLatinFonts, kChineseFonts})
        if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << folder << " is not installed";
    XDesktop desktop;
    XProbe probe(desktop.Display());
    ASSERT_TRUE(probe.Connected());
    Sandbox sandbox;
    std::vector<std::string> env = {
        "QT_QPA_PLATFORM=xcb",
        "DISPLAY=" + desktop.Display(),
        "LANGUAGE",
        "LC_ALL",
        "LC_MESSAGES",
        "LANG",
        "FONTCONFIG_FILE=" + FontSetup(sandbox, GetParam().chineseFont)};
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
    ::testing::Values(
        LocaleCase{"English", {"LANG=en_GB.UTF-8"}, true, "Plenko Desktop Notifier"},
        LocaleCase{"EnglishAfterAnUnknownOne",
                   {"LANG=fr_FR.UTF-8", "LANGUAGE=fr:en"},
                   true,
                   "Plenko Desktop Notifier"},
        LocaleCase{"FrenchWithAChineseFont", {"LANG=fr_FR.UTF-8"}, true, "Plenko桌面提醒工具"},
        LocaleCase{
            "FrenchWithoutAChineseFont", {"LANG=fr_FR.UTF-8"}, false, "Plenko Desktop Notifier"},
        LocaleCase{
            "ChineseWithoutAChineseFont", {"LANG=zh_TW.UTF-8"}, false, "Plenko桌面提醒工具"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

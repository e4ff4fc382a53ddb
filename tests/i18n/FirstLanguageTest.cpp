#include "i18n/FirstLanguage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Desktop {
    std::vector<std::string> languages;
    const char* expected;
    // Without a Chinese font: only the fallback changes, to English.
    const char* withoutChineseFont = nullptr;
};

class FirstLanguageTest : public ::testing::TestWithParam<Desktop> {};

TEST_P(FirstLanguageTest, ChoosesAmongOurThree) {
    const Desktop& desktop = GetParam();
    EXPECT_EQ(i18n::FirstLanguage(desktop.languages, true), desktop.expected);
    EXPECT_EQ(i18n::FirstLanguage(desktop.languages, false), desktop.withoutChineseFont != nullptr
                                                                 ? desktop.withoutChineseFont
                                                                 : desktop.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, FirstLanguageTest,
    ::testing::Values(
        // Traditional Chinese: by region, by script, in either spelling of a locale name.
        Desktop{{"zh-TW"}, "zh_tw"}, Desktop{{"zh_TW.UTF-8"}, "zh_tw"},
        Desktop{{"zh-HK", "zh-Hant-HK"}, "zh_tw"}, Desktop{{"zh_MO"}, "zh_tw"},
        Desktop{{"zh-Hant"}, "zh_tw"},
        // Other Chinese, the script outweighing the region.
        Desktop{{"zh-CN", "zh-Hans-CN"}, "zh_cn"}, Desktop{{"zh_SG.GB18030"}, "zh_cn"},
        Desktop{{"zh"}, "zh_cn"}, Desktop{{"zh-Hans-HK"}, "zh_cn"},
        // English of any region.
        Desktop{{"en-US"}, "en"}, Desktop{{"en_GB.UTF-8@euro"}, "en"}, Desktop{{"EN"}, "en"},
        // The first of ours in the desktop's order; none of ours: the built-in language.
        Desktop{{"fr", "fr-FR", "en", "en-US"}, "en"}, Desktop{{"ja-JP", "zh-TW", "en"}, "zh_tw"},
        Desktop{{"de-DE", "de"}, "zh_cn", "en"}, Desktop{{"C"}, "zh_cn", "en"},
        Desktop{{"POSIX"}, "zh_cn", "en"}, Desktop{{"eng"}, "zh_cn", "en"},
        Desktop{{"zhx-TW"}, "zh_cn", "en"}, Desktop{{""}, "zh_cn", "en"},
        Desktop{{}, "zh_cn", "en"}));

}  // namespace

// The language of a first start (no saved sign-in): the desktop's, when it is one of ours.
#pragma once

#include <string>
#include <vector>

namespace i18n {

// From the desktop's languages, most wanted first, each a BCP 47 or POSIX name ("en-GB",
// "zh_TW.UTF-8", "zh-Hant-HK"): the first Chinese or English one chooses. Chinese of Taiwan,
// Hong Kong or Macau, or in the Traditional script, is "zh_tw"; other Chinese "zh_cn"; English
// "en". None of them: "zh_cn", the built-in texts' language, when chineseFont says a font can
// show it; else "en", since captions in boxes are no language at all.
std::string FirstLanguage(const std::vector<std::string>& desktopLanguages, bool chineseFont);

// Whether fontconfig (through Qt's font database) knows a font that covers Simplified Chinese.
bool SimplifiedChineseFontInstalled();

// The desktop's languages as Qt reads them (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
std::vector<std::string> DesktopLanguages();

}  // namespace i18n

/*
 * Maps the desktop's language names, in their order, to "en", "zh_cn" or "zh_tw" by comparing
 * lower-case subtags; the choice itself reads nothing but its arguments, as the desktop and the
 * fonts are queried separately.
 */
#include "i18n/FirstLanguage.h"

#include <QFontDatabase>
#include <QLocale>
#include <QStringList>
#include <optional>

namespace i18n {
namespace {

std::vector<std::string> Subtags(const std::string& name) {
    // "zh_TW.UTF-8@euro": the encoding and the modifier say nothing of the language.
    const std::string bare = name.substr(0, name.find_first_of(".@"));
    // Starting with one empty tag keeps tags[0] valid for an empty name.
    std::vector<std::string> tags(1);
    for (char c : bare) {
        if (c == '-' || c == '_') {
            tags.emplace_back();
        } else {
            tags.back() += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    return tags;
}

std::optional<std::string> OurLanguage(const std::string& name) {
    const std::vector<std::string> tags = Subtags(name);
    if (tags[0] == "en") return "en";
    if (tags[0] != "zh") return std::nullopt;
    // The first deciding subtag wins: "zh-Hans-HK" gives "zh_cn", since "hans" is met before "hk".
    for (size_t i = 1; i < tags.size(); ++i) {
        const std::string& tag = tags[i];
        // A script says it outright; else the region: Taiwan, Hong Kong and Macau write
        // Traditional Chinese.
        if (tag == "hant" || tag == "tw" || tag == "hk" || tag == "mo") return "zh_tw";
        if (tag == "hans") return "zh_cn";
    }
    return "zh_cn";
}

}  // namespace

std::string FirstLanguage(const std::vector<std::string>& desktopLanguages, bool chineseFont) {
    // Names in other languages are skipped, so "de", "en-GB", "zh_TW" gives "en".
    for (const std::string& name : desktopLanguages)
        if (std::optional<std::string> ours = OurLanguage(name)) return *ours;
    return chineseFont ? "zh_cn" : "en";
}

bool SimplifiedChineseFontInstalled() {
    // Qt's font database needs the QGuiApplication to exist first.
    return !QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty();
}

std::vector<std::string> DesktopLanguages() {
    std::vector<std::string> names;
    for (const QString& name : QLocale::system().uiLanguages()) names.push_back(name.toStdString());
    return names;
}

}  // namespace i18n

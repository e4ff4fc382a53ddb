// Where a language's catalogue is looked for, and how its texts reach the named texts.
#include <filesystem>
#include <set>
#include <system_error>

#include "strings/Catalogue.h"
#include "strings/StringsUnit.h"

namespace i18n {
namespace {

// Language codes become parts of file names: only plain name characters, never a separator
// or a step up.
bool SafeCode(const std::string& code) {
    if (code.empty() || code.find("..") != std::string::npos) return false;
    for (const char c : code) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '@' || c == '.';
        if (!plain) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> CatalogueCandidates(const std::string& dir, const std::string& name,
                                             const std::string& lang, const std::string& ext) {
    std::vector<std::string> out;
    if (dir.empty() || !SafeCode(lang)) return out;
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    if (d != "/") d += '/';
    const std::string shortCode = lang.substr(0, 2);

    std::set<std::string> seen;
    auto add = [&](const std::string& path) {
        if (seen.insert(path).second) out.push_back(path);
    };
    for (const std::string& code : {lang, shortCode}) {
        add(d + code + "/" + name + ext);
        add(d + "languages/" + code + "/" + name + ext);
        add(d + "locale/" + code + "/" + name + ext);
        add(d + "locale/" + code + "/LC_MESSAGES/" + name + ext);
    }
    for (const std::string& code : {lang, shortCode}) {
        add(d + name + "." + code + ext);
        add(d + "locale/" + name + "." + code + ext);
        add(d + "languages/" + name + "." + code + ext);
    }
    add(d + name + ext);
    return out;
}

std::vector<std::string> DefaultCatalogueFolders(const std::string& programFolder) {
    if (programFolder.empty()) return {};
    // Relative to the program, so that an install moved elsewhere (or unpacked into a staging
    // folder) still finds its own catalogues.
    const std::filesystem::path installed =
        (std::filesystem::path(programFolder) / PLENKO_INSTALLED_LANGUAGES_FROM_BIN)
            .lexically_normal();
    return {programFolder, installed.string()};
}

std::optional<std::string> FindCatalogue(const std::vector<std::string>& dirs,
                                         const std::string& name, const std::string& lang) {
    for (const std::string& dir : dirs) {
        for (const char* ext : {".po", ".mo"}) {
            for (const std::string& path : CatalogueCandidates(dir, name, lang, ext)) {
                std::error_code error;
                if (std::filesystem::is_regular_file(path, error)) return path;
            }
        }
    }
    return std::nullopt;
}

void ApplyToStrings(const Catalogue& catalogue) {
    for (int i = 0; i < StringsUnit::kTextCount; ++i) {
        const auto id = static_cast<StringsUnit::TextId>(i);
        if (const std::string* text = catalogue.Find(StringsUnit::Key(id))) {
            StringsUnit::SetText(id, *text);
        }
    }
}

}  // namespace i18n

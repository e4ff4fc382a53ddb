// Translation catalogues: gettext .po and .mo files whose entries carry their key in msgctxt
// (or in a "#:" reference line), and the search for a language's catalogue beside the program.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace i18n {

// Keys are stored in lower case; lookups lower-case the key. Untranslated entries are skipped.
class Catalogue {
public:
    static std::optional<Catalogue> LoadPo(const std::string& path);
    static std::optional<Catalogue> LoadMo(const std::string& path);
    static std::optional<Catalogue> Load(const std::string& path);  // by extension

    const std::string* Find(const std::string& key) const;
    const std::map<std::string, std::string>& Entries() const { return entries_; }
    void Add(const std::string& key, const std::string& text);

private:
    std::map<std::string, std::string> entries_;
};

// The candidate paths, in search order, for language code `lang`, program folder `dir` and
// program name `name` (without extension), for one extension (".po" or ".mo").
std::vector<std::string> CatalogueCandidates(const std::string& dir, const std::string& name,
                                             const std::string& lang, const std::string& ext);

// The folders searched by default for a program in `programFolder`, in order: that folder,
// then the installed catalogues (<prefix>/share/plenko-notifier/languages for <prefix>/bin).
std::vector<std::string> DefaultCatalogueFolders(const std::string& programFolder);

// The first existing file: each folder of `dirs` in turn (the program folder, then the
// installed catalogues), its .po candidates first, then its .mo candidates.
std::optional<std::string> FindCatalogue(const std::vector<std::string>& dirs,
                                         const std::string& name, const std::string& lang);

// Applies every "stringsunit.*" entry of the catalogue to StringsUnit.
void ApplyToStrings(const Catalogue& catalogue);

}  // namespace i18n

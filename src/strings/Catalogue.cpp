#include "strings/Catalogue.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <utility>

#include "strings/WholeFile.h"

namespace i18n {
namespace {

// Catalogues are small; anything far larger is not one of ours and is not read into memory.
constexpr std::uintmax_t kMaxCatalogueBytes = 64u * 1024u * 1024u;

std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           LowerAscii(text.substr(text.size() - suffix.size())) == suffix;
}

std::optional<std::string> ReadCatalogueFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    WholeFile file = ReadWholeFile(path, kMaxCatalogueBytes);
    if (file.error != 0) return std::nullopt;
    return std::move(file.text);
}

// ---- .po ------------------------------------------------------------------------------------

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The contents of one quoted string, C escapes resolved. `text` starts at the opening quote;
// anything after the closing quote is ignored.
std::string Unquote(const std::string& text) {
    std::string out;
    size_t i = text.find('"');
    if (i == std::string::npos) return out;
    for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char e = text[++i];
        switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'a':
                out += '\a';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'v':
                out += '\v';
                break;
            case 'x': {
                int value = 0;
                int digits = 0;
                while (digits < 2 && i + 1 < text.size() && HexValue(text[i + 1]) >= 0) {
                    value = value * 16 + HexValue(text[++i]);
                    ++digits;
                }
                if (digits == 0)
                    out += 'x';
                else
                    out += static_cast<char>(value);
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    int value = e - '0';
                    for (int digits = 1; digits < 3 && i + 1 < text.size() && text[i + 1] >= '0' &&
                                         text[i + 1] <= '7';
                         ++digits) {
                        value = value * 8 + (text[++i] - '0');
                    }
                    out += static_cast<char>(value & 0xff);
                } else {
                    out += e;  // \" \\ \' \? and anything unknown stand for themselves
                }
        }
    }
    return out;
}

std::string TrimLeft(const std::string& line) {
    const size_t start = line.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : line.substr(start);
}

// The first run of characters other than blanks, as `stream >> word` reads it.
std::string FirstWord(const std::string& text) {
    const char* blanks = " \t\n\v\f\r";
    const size_t start = text.find_first_not_of(blanks);
    if (start == std::string::npos) return {};
    return text.substr(start, text.find_first_of(blanks, start) - start);
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

struct PoEntry {
    std::string context;
    bool hasContext = false;
    std::string reference;  // first "#:" reference
    std::string msgid;
    bool hasMsgid = false;
    std::string msgstr;
    bool hasMsgstr = false;
    bool fuzzy = false;
    bool obsolete = false;
};

class PoParser {
public:
    explicit PoParser(Catalogue& catalogue) : catalogue_(catalogue) {}

    void Line(std::string line) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = TrimLeft(line);
        if (line.empty()) {
            if (entry_.hasMsgid || entry_.hasMsgstr) Flush();
            return;
        }
        if (line[0] == '#') {
            // A comment after a complete entry begins the next one.
            if (entry_.hasMsgstr) Flush();
            Comment(line);
            return;
        }
        if (line[0] == '"') {
            if (target_ != nullptr) *target_ += Unquote(line);
            return;
        }
        Keyword(line);
    }

    void Finish() { Flush(); }

private:
    void Comment(const std::string& line) {
        if (StartsWith(line, "#,")) {
            if (line.find("fuzzy") != std::string::npos) entry_.fuzzy = true;
        } else if (StartsWith(line, "#:")) {
            if (entry_.reference.empty()) {
                entry_.reference = FirstWord(line.substr(2));
            }
        } else if (StartsWith(line, "#~")) {
            entry_.obsolete = true;
        }
        target_ = nullptr;
    }

    void Keyword(const std::string& line) {
        const size_t end = line.find_first_of(" \t\"");
        const std::string word = line.substr(0, end);
        if ((word == "msgctxt" || word == "msgid") && entry_.hasMsgstr) Flush();
        if (word == "msgctxt") {
            entry_.hasContext = true;
            entry_.context = Unquote(line);
            target_ = &entry_.context;
        } else if (word == "msgid") {
            entry_.hasMsgid = true;
            entry_.msgid = Unquote(line);
            target_ = &entry_.msgid;
        } else if (word == "msgstr" || word == "msgstr[0]") {
            entry_.hasMsgstr = true;
            entry_.msgstr = Unquote(line);
            target_ = &entry_.msgstr;
        } else {
            // msgid_plural, further plural forms, unknown keywords: read and ignored.
            target_ = nullptr;
        }
    }

    void Flush() {
        const PoEntry entry = std::move(entry_);
        entry_ = PoEntry();
        target_ = nullptr;
        if (entry.obsolete || entry.fuzzy || !entry.hasMsgstr) return;
        if (entry.msgid.empty() || entry.msgstr.empty()) return;  // header, untranslated
        const std::string& key = entry.hasContext ? entry.context : entry.reference;
        if (key.empty()) return;
        catalogue_.Add(key, entry.msgstr);
    }

    Catalogue& catalogue_;
    PoEntry entry_;
    std::string* target_ = nullptr;  // where continuation lines go
};

// ---- .mo ------------------------------------------------------------------------------------

class MoReader {
public:
    explicit MoReader(const std::string& data) : data_(data) {}

    std::optional<Catalogue> Read() {
        uint32_t magic = 0;
        if (!RawWord(0, magic)) return std::nullopt;
        if (magic == 0x950412deu) {
            swapped_ = false;
        } else if (magic == 0xde120495u) {
            swapped_ = true;
        } else {
            return std::nullopt;
        }
        uint32_t revision = 0, count = 0, originals = 0, translations = 0;
        if (!Word(4, revision) || !Word(8, count) || !Word(12, originals) ||
            !Word(16, translations)) {
            return std::nullopt;
        }
        if ((revision >> 16) > 1) return std::nullopt;  // a major revision we do not know
        if (!TableFits(originals, count) || !TableFits(translations, count)) return std::nullopt;

        Catalogue catalogue;
        for (uint32_t i = 0; i < count; ++i) {
            std::string original, translation;
            if (!String(originals, i, original) || !String(translations, i, translation)) {
                return std::nullopt;
            }
            original.resize(std::min(original.find('\0'), original.size()));  // drop plural
            const size_t separator = original.find('\x04');
            if (separator == std::string::npos) continue;    // no key: header or keyless entry
            if (separator + 1 >= original.size()) continue;  // header or empty msgid
            translation.resize(std::min(translation.find('\0'), translation.size()));
            if (translation.empty()) continue;
            catalogue.Add(original.substr(0, separator), translation);
        }
        return catalogue;
    }

private:
    bool RawWord(uint64_t offset, uint32_t& value) const {
        if (offset + 4 > data_.size()) return false;
        value = 0;
        for (int b = 0; b < 4; ++b) {
            value |= static_cast<uint32_t>(static_cast<unsigned char>(data_[offset + b]))
                     << (8 * b);
        }
        return true;
    }

    bool Word(uint64_t offset, uint32_t& value) const {
        if (!RawWord(offset, value)) return false;
        if (swapped_) {
            value = ((value & 0xffu) << 24) | ((value & 0xff00u) << 8) | ((value >> 8) & 0xff00u) |
                    (value >> 24);
        }
        return true;
    }

    bool TableFits(uint32_t table, uint32_t count) const {
        return static_cast<uint64_t>(table) + static_cast<uint64_t>(count) * 8 <= data_.size();
    }

    // The i-th string of a table of (length, offset) pairs; the length excludes the NUL.
    bool String(uint32_t table, uint32_t i, std::string& out) const {
        uint32_t length = 0, offset = 0;
        const uint64_t at = static_cast<uint64_t>(table) + static_cast<uint64_t>(i) * 8;
        if (!Word(at, length) || !Word(at + 4, offset)) return false;
        if (static_cast<uint64_t>(offset) + length > data_.size()) return false;
        out.assign(data_, offset, length);
        return true;
    }

    const std::string& data_;
    bool swapped_ = false;
};

}  // namespace

std::optional<Catalogue> Catalogue::LoadPo(const std::string& path) {
    const std::optional<std::string> data = ReadCatalogueFile(path);
    if (!data) return std::nullopt;
    Catalogue catalogue;
    PoParser parser(catalogue);
    bool first = true;
    ForEachLine(*data, [&](std::string line) {
        if (first && StartsWith(line, "\xEF\xBB\xBF")) line.erase(0, 3);
        first = false;
        parser.Line(line);
    });
    parser.Finish();
    return catalogue;
}

std::optional<Catalogue> Catalogue::LoadMo(const std::string& path) {
    const std::optional<std::string> data = ReadCatalogueFile(path);
    if (!data) return std::nullopt;
    return MoReader(*data).Read();
}

std::optional<Catalogue> Catalogue::Load(const std::string& path) {
    if (EndsWithNoCase(path, ".po")) return LoadPo(path);
    if (EndsWithNoCase(path, ".mo")) return LoadMo(path);
    return std::nullopt;
}

const std::string* Catalogue::Find(const std::string& key) const {
    const auto found = entries_.find(LowerAscii(key));
    return found == entries_.end() ? nullptr : &found->second;
}

void Catalogue::Add(const std::string& key, const std::string& text) {
    entries_[LowerAscii(key)] = text;
}

}  // namespace i18n

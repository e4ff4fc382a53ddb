#include "platform/Autostart.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/AtomicFile.h"
#include "plenko/Version.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

const char* const kName = "Plenko Desktop Notifier";
// An entry is a few hundred bytes; anything far bigger is not one of ours.
constexpr size_t kMaxEntryBytes = 64 * 1024;

// The string escapes of a desktop file's values: a backslash is doubled.
std::string EscapeValue(const std::string& value) {
    std::string out;
    for (const char c : value) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::string UnescapeValue(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                out += value[i];
        }
    }
    return out;
}

bool HasControlCharacter(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return true;
    }
    return false;
}

// One argument of an Exec line, before the file's string escapes: quoted, with the characters
// the quoting rule reserves escaped; '%' is a field code, so a literal one is doubled.
std::string QuoteArgument(const std::string& argument) {
    std::string out = "\"";
    for (const char c : argument) {
        switch (c) {
            case '"':
            case '`':
            case '$':
            case '\\':
                out += '\\';
                out += c;
                break;
            case '%':
                out += "%%";
                break;
            default:
                out += c;
        }
    }
    return out + '"';
}

// The arguments of an Exec line (after the string escapes), as the quoting rule splits them;
// nothing when it does not follow the rule.
std::optional<std::vector<std::string>> SplitExec(const std::string& exec) {
    std::vector<std::string> arguments;
    size_t i = 0;
    while (i < exec.size()) {
        if (exec[i] == ' ') {
            ++i;
            continue;
        }
        std::string argument;
        const bool quoted = exec[i] == '"';
        if (quoted) ++i;
        while (i < exec.size() && (quoted ? exec[i] != '"' : exec[i] != ' ')) {
            if (quoted && exec[i] == '\\' && i + 1 < exec.size()) ++i;
            if (exec[i] == '%') {
                if (i + 1 == exec.size() || exec[i + 1] != '%') return std::nullopt;
                ++i;
            }
            argument += exec[i++];
        }
        if (quoted) {
            if (i == exec.size()) return std::nullopt;
            ++i;
        }
        arguments.push_back(argument);
    }
    return arguments;
}

std::string ConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.config";
    return std::string();
}

// Two spellings of one folder (a trailing slash, a link in the path) give one entry.
std::string SameFolder(const std::string& folder) {
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(fs::absolute(folder, error), error);
    std::string same = error ? fs::path(folder).lexically_normal().string() : canonical.string();
    while (same.size() > 1 && same.back() == '/') same.pop_back();
    return same;
}

std::string ShortHash(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1) return {};
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < 8 && i < size; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 0x0f];
    }
    return out;
}

std::string AutostartFolder() {
    const std::string config = ConfigHome();
    return config.empty() ? std::string() : config + "/autostart";
}

// The file name today's version gives the per-user folder's entry, and every earlier version
// gave every entry.
std::string SharedFile() {
    const std::string folder = AutostartFolder();
    return folder.empty() ? folder : folder + "/plenko-notifier.desktop";
}

// What an entry says, when it is one this program wrote: the program it starts and the
// settings folder it names.
struct OurEntry {
    std::string text;
    AutostartCommand command;
};

std::optional<std::string> ReadSmallFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr) return std::nullopt;
    std::string text;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() <= kMaxEntryBytes)
        text.append(buffer, got);
    std::fclose(file);
    if (text.size() > kMaxEntryBytes) return std::nullopt;
    return text;
}

std::optional<OurEntry> ReadOurEntry(const std::string& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    std::optional<std::string> text = ReadSmallFile(path);
    if (!text) return std::nullopt;
    std::string name;
    std::string exec;
    std::string tryExec;
    bool inEntry = false;
    for (size_t start = 0; start < text->size();) {
        size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        const std::string line = text->substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line[0] == '[') {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const size_t equals = line.find('=');
        if (!inEntry || equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals);
        const std::string value = UnescapeValue(line.substr(equals + 1));
        if (key == "Name") name = value;
        if (key == "Exec") exec = value;
        if (key == "TryExec") tryExec = value;
    }
    if (name != kName) return std::nullopt;
    std::optional<std::vector<std::string>> arguments = SplitExec(exec);
    if (!arguments) return std::nullopt;
    std::vector<std::string>& args = *arguments;
    // A program path with a '%' is started through env (see AutostartEntry).
    if (!args.empty() && args[0] == "env") args.erase(args.begin());
    if (args.size() < 3 || args[0].empty() || args[0][0] != '/' || args[1] != "--settings-dir")
        return std::nullopt;
    OurEntry entry{std::move(*text), {tryExec.empty() ? args[0] : tryExec, args[2]}};
    return entry;
}

std::string FileFor(const std::string& settingsDir) {
    const std::string folder = AutostartFolder();
    if (folder.empty()) return folder;
    if (SameFolder(settingsDir) == SameFolder(ConfigHome() + "/plenko-notifier"))
        return SharedFile();
    return folder + "/plenko-notifier-" + ShortHash(SameFolder(settingsDir)) + ".desktop";
}

// Earlier versions wrote every folder's entry under the per-user folder's name: one for another
// folder moves to that folder's own name, so that the per-user copy's entry can be there too.
std::string MoveSharedEntry() {
    const std::string shared = SharedFile();
    const std::optional<OurEntry> entry = shared.empty() ? std::nullopt : ReadOurEntry(shared);
    if (!entry) return std::string();
    const std::string own = FileFor(entry->command.settingsDir);
    if (own == shared) return std::string();
    std::error_code error;
    // Already there (written since): the old one would only start the same folder twice.
    if (!fs::exists(own, error)) {
        const std::string text = AutostartEntry(entry->command);
        std::string reason;
        if (text.empty() || !WriteFileAtomically(own, text, &reason)) return reason;
    }
    fs::remove(shared, error);
    return error ? shared + ": " + error.message() : std::string();
}

}  // namespace

std::string AutostartFile(const std::string& settingsDir) {
    return FileFor(settingsDir);
}

bool AutostartEnabled(const std::string& settingsDir) {
    const std::string file = AutostartFile(settingsDir);
    std::error_code error;
    if (file.empty() || !fs::is_regular_file(file, error)) return false;
    // An entry of another making counts as there; one of ours must start its program with
    // this folder.
    const std::optional<OurEntry> entry = ReadOurEntry(file);
    return !entry || (::access(entry->command.program.c_str(), X_OK) == 0 &&
                      SameFolder(entry->command.settingsDir) == SameFolder(settingsDir));
}

std::string AutostartEntry(const AutostartCommand& command) {
    if (HasControlCharacter(command.program) || HasControlCharacter(command.settingsDir))
        return std::string();
    // GLib looks the Exec line's program up before it expands "%%", so it never finds a path
    // holding one; env, found on every PATH, is given the path as an argument instead. env
    // would take a word with a '=' for a variable.
    const bool throughEnv = command.program.find('%') != std::string::npos;
    if (throughEnv && command.program.find('=') != std::string::npos) return std::string();
    // Started at login, the program goes to the tray unless it must ask for a sign-in.
    const std::string exec = std::string(throughEnv ? "env " : "") +
                             QuoteArgument(command.program) + " --settings-dir " +
                             QuoteArgument(command.settingsDir) + " --minimized";
    return std::string(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=") +
           kName +
           "\n"
           "Comment=Your todos, tasks, bugs and stories from a Plenko server\n"
           "Icon=" PLENKO_APP_ID
           "\n"
           // Desktops skip an entry whose program is gone, as after the package's removal.
           "TryExec=" +
           EscapeValue(command.program) + "\nExec=" + EscapeValue(exec) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::string SetAutostart(bool on, const AutostartCommand& command) {
    const std::string file = AutostartFile(command.settingsDir);
    if (file.empty()) return "no home folder to hold the autostart entry";
    std::error_code error;
    if (!on) {
        fs::remove(file, error);
        return error ? file + ": " + error.message() : std::string();
    }
    const std::string entry = AutostartEntry(command);
    if (entry.empty()) {
        return HasControlCharacter(command.settingsDir)
                   ? "the settings folder's path cannot be written in a desktop entry"
                   : "the program's path cannot be written in a desktop entry";
    }
    const fs::path folder = fs::path(file).parent_path();
    fs::create_directories(folder, error);
    if (error) return folder.string() + ": " + error.message();
    // The per-user folder's name may still hold another folder's entry of an earlier version.
    std::string reason = MoveSharedEntry();
    if (!reason.empty()) return reason;
    return WriteFileAtomically(file, entry, &reason) ? std::string() : reason;
}

std::string RefreshAutostart(const std::string& settingsDir) {
    std::string reason = MoveSharedEntry();
    const std::string file = AutostartFile(settingsDir);
    const std::optional<OurEntry> entry = file.empty() ? std::nullopt : ReadOurEntry(file);
    if (!entry || SameFolder(entry->command.settingsDir) != SameFolder(settingsDir)) return reason;
    const std::string current = AutostartEntry(entry->command);
    if (current.empty() || current == entry->text) return reason;
    std::string failure;
    if (!WriteFileAtomically(file, current, &failure)) return failure;
    return reason;
}

}  // namespace platform

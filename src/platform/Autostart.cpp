#include "platform/Autostart.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/AtomicFile.h"

namespace platform {

namespace {

// One argument of an Exec line: quoted, with the characters the quoting rule reserves
// escaped, then the backslashes doubled again for the file's string escapes; '%' is a field
// code, so a literal one is doubled.
bool QuoteArgument(const std::string& argument, std::string& out) {
    out += '"';
    for (const char c : argument) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return false;
        switch (c) {
            case '"':
            case '`':
            case '$':
                out += "\\\\";
                out += c;
                break;
            case '\\':
                out += "\\\\\\\\";
                break;
            case '%':
                out += "%%";
                break;
            default:
                out += c;
        }
    }
    out += '"';
    return true;
}

std::string ConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.config";
    return std::string();
}

}  // namespace

std::string AutostartFile() {
    const std::string config = ConfigHome();
    return config.empty() ? std::string() : config + "/autostart/plenko-notifier.desktop";
}

bool AutostartEnabled() {
    const std::string file = AutostartFile();
    std::error_code error;
    return !file.empty() && std::filesystem::is_regular_file(file, error);
}

std::string AutostartEntry(const AutostartCommand& command) {
    std::string exec;
    if (!QuoteArgument(command.program, exec)) return std::string();
    exec += " --settings-dir ";
    if (!QuoteArgument(command.settingsDir, exec)) return std::string();
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Plenko Desktop Notifier\n"
           "Comment=Your todos, tasks, bugs and stories from a Plenko server\n"
           "Icon=plenko-notifier\n"
           "Exec=" + exec + "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::string SetAutostart(bool on, const AutostartCommand& command) {
    const std::string file = AutostartFile();
    if (file.empty()) return "no home folder to hold the autostart entry";
    std::error_code error;
    if (!on) {
        std::filesystem::remove(file, error);
        return error ? file + ": " + error.message() : std::string();
    }
    const std::string entry = AutostartEntry(command);
    if (entry.empty()) return "the program's path cannot be written in a desktop entry";
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    std::filesystem::create_directories(folder, error);
    if (error) return folder.string() + ": " + error.message();
    std::string reason;
    return WriteFileAtomically(file, entry, &reason) ? std::string() : reason;
}

}  // namespace platform

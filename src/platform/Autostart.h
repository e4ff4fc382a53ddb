// Starting the program when the user logs in: a desktop entry in the user's autostart folder
// (freedesktop "Desktop Application Autostart"), which starts this same program with the
// settings folder it is using now. Each settings folder has an entry of its own, so that one
// copy per server can start at login.
#pragma once

#include <string>

namespace platform {

struct AutostartCommand {
    std::string program;      // absolute path of the running program
    std::string settingsDir;  // folder of the settings file in use
};

// The entry of settingsDir in $XDG_CONFIG_HOME/autostart ($HOME/.config when XDG_CONFIG_HOME is
// unset or not absolute): plenko-notifier.desktop for the per-user settings folder
// ($XDG_CONFIG_HOME/plenko-notifier), plenko-notifier-<hash of the folder>.desktop for any
// other. Empty when neither gives an absolute folder.
std::string AutostartFile(const std::string& settingsDir);

// Whether the entry of settingsDir is there and the program it starts is too: an entry left
// behind by a removed program starts nothing.
bool AutostartEnabled(const std::string& settingsDir);

// The entry's text; empty when a path holds what an Exec line cannot carry (a control
// character; a '%' together with a '=' in the program's path).
std::string AutostartEntry(const AutostartCommand& command);

// Writes (on) or removes (off) the entry of command.settingsDir. Empty on success, else the
// reason.
std::string SetAutostart(bool on, const AutostartCommand& command);

// At start: rewrites an entry that an earlier version of this program wrote for settingsDir
// in today's form (icon, TryExec, file name), keeping the program it starts. An entry that is
// current, missing or not ours is left alone. Empty when nothing failed, else the reason.
std::string RefreshAutostart(const std::string& settingsDir);

}  // namespace platform

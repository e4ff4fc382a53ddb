// Starting the program when the user logs in: a desktop entry in the user's autostart folder
// (freedesktop "Desktop Application Autostart"), which starts this same program with the
// settings folder it is using now.
#pragma once

#include <string>

namespace platform {

struct AutostartCommand {
    std::string program;      // absolute path of the running program
    std::string settingsDir;  // folder of the settings file in use
};

// $XDG_CONFIG_HOME/autostart/plenko-notifier.desktop ($HOME/.config when XDG_CONFIG_HOME is
// unset or not absolute); empty when neither gives an absolute folder.
std::string AutostartFile();

bool AutostartEnabled();

// The entry's text; empty when a path holds a character an Exec line cannot carry (a control
// character).
std::string AutostartEntry(const AutostartCommand& command);

// Writes (on) or removes (off) the entry. Empty on success, else the reason.
std::string SetAutostart(bool on, const AutostartCommand& command);

}  // namespace platform

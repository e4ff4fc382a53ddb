// The settings file: "config.json" in the current directory unless the program names another.
#pragma once

#include <string>

namespace plenko {

// The file that every load, save and set-aside of this run uses. The program chooses it once
// at start, before any thread runs; until then it is "config.json" in the current directory.
void SetSettingsFile(const std::string& path);
std::string SettingsFile();

// True when a saved sign-in was found and the user fields were filled.
bool LoadUserConfig();

// False (with the reason in *error) when the file could not be written; the old file stays.
bool SaveUserConfig(std::string* error = nullptr);

// With remembering off, removes the keyring entry that the file's digest refers to, if any:
// at sign-out nothing of the user's password stays behind.
void ForgetUnrememberedDigest();

// A text member of the settings file by slash path ("/Links/Website"), or the fallback when
// the file, the member or its string type is missing. Used for the web addresses.
std::string ReadSettingText(const std::string& slashPath, const std::string& fallback);

}  // namespace plenko

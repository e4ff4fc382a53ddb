// The settings file: "config.json" in the current directory unless the program names another.
#pragma once

#include <optional>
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

// True when the saved digest lies behind a keyring that did not open at the last load or read
// (locked, not running, no answer): nothing may be sent for it until it is read.
bool SavedDigestLocked();
// Asks the keyring again for the saved digest that could not be read, which may raise the
// desktop's unlock prompt; the digest when it gave it. Any thread; User is left alone.
std::optional<std::string> ReadSavedDigestAgain();

// Why this run's settings file is never written, or nothing when it may be: not a regular file
// (a FIFO, a device), larger than 1 MiB, another user's, or a link that may not be saved through
// (SaveTarget). Saves then fail with that reason; the run goes on without them.
std::optional<std::string> SettingsFileRefusal();

// With remembering off, removes the keyring entry that the file's digest refers to, if any:
// at sign-out nothing of the user's password stays behind.
void ForgetUnrememberedDigest();

// A text member of the settings file by slash path ("/Links/Website"), or the fallback when
// the file, the member or its string type is missing. Used for the web addresses.
std::string ReadSettingText(const std::string& slashPath, const std::string& fallback);

// The CA file named by "/Tls/CaFile" ("" when there is none), a relative name taken from the
// settings file's folder. The program only reads this member.
std::string SettingsCaFile();

// A boolean member of the settings file by slash path ("/Notify/Desktop"); nothing when the
// file or the member is missing or the member is no JSON boolean.
std::optional<bool> ReadSettingFlag(const std::string& slashPath);
// Sets a boolean member, creating the objects on its path, and keeps every other member. False
// (with the reason in *error) when the file could not be read as settings or not be written.
bool WriteSettingFlag(const std::string& slashPath, bool value, std::string* error = nullptr);

}  // namespace plenko

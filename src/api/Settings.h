// The settings file "config.json" in the current directory.
#pragma once

#include <string>

namespace plenko {

// True when a saved sign-in was found and the user fields were filled.
bool LoadUserConfig();

// False (with the reason in *error) when the file could not be written; the old file stays.
bool SaveUserConfig(std::string* error = nullptr);

// A text member of the settings file by slash path ("/Links/Website"), or the fallback when
// the file, the member or its string type is missing. Used for the web addresses.
std::string ReadSettingText(const std::string& slashPath, const std::string& fallback);

}  // namespace plenko

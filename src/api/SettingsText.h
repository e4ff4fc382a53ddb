// The settings file's reading and writing apart from the file itself, so that the fuzz target
// and tests can drive them with any text.
#pragma once

#include <optional>
#include <string>

#include "api/ApiState.h"

namespace plenko {

// The file's object, or nothing when the text is not JSON or its top level not an object.
std::optional<Json> ParseSettingsText(const std::string& text);

// Empty when root has the shape of this program's settings file: a "User" object and
// "LastLoginTime", and every member the program knows with the JSON type its saves give it.
// Otherwise what differs, for the trace. Members the program does not know may be anything.
std::string SettingsShapeProblem(const Json& root);

// LoadUserConfig's reading of an already parsed file into User.
bool ApplyUserConfig(const Json& root);

// SaveUserConfig's changes to the file's object: the eight members from User, in their order.
// False, with the reason in *error and `root` untouched, when the digest cannot be protected.
bool StoreUserConfig(Json& root, std::string* error = nullptr);

// The text written to the file.
std::string SettingsText(const Json& root);

}  // namespace plenko

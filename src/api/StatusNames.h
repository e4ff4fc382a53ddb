// Status words in the user's language, and opening an item's page in the browser.
#pragma once

#include <string>

#include "ApiState.h"

namespace plenko {

std::string GetStatusName(BrowseType type, const std::string& status);
// The same in the language lang ("en", "zh_tw"; any other code is Simplified Chinese).
std::string GetStatusName(BrowseType type, const std::string& status, const std::string& lang);
bool ViewObject(BrowseType type, const std::string& id);

}  // namespace plenko

// Status words in the user's language, and opening an item's page in the browser.
#pragma once

#include <string>

#include "ApiState.h"

namespace plenko {

std::string GetStatusName(BrowseType type, const std::string& status);
bool ViewObject(BrowseType type, const std::string& id);

}  // namespace plenko

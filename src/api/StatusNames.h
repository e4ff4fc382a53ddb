// Status words in the user's language, and opening an item's page in the browser.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "api/ApiState.h"

namespace plenko {

// The longest item id the server gives out, with room to spare.
constexpr size_t kMaxItemIdBytes = 64;

// An id the program may put into a link or remember as seen: at most kMaxItemIdBytes of ASCII
// letters, digits, '-' and '_'. The empty id (an item without one) passes, as it names no item.
bool IsWellFormedItemId(std::string_view id);

std::string GetStatusName(BrowseType type, const std::string& status);
// The same in the language lang ("en", "zh_tw"; any other code is Simplified Chinese).
std::string GetStatusName(BrowseType type, const std::string& status, const std::string& lang);
// Opens the item's page in the browser; id may start with "#". False, with nothing opened, when
// the browser hook fails or the id is not well formed (IsWellFormedItemId).
// Every status word that GetStatusName knows for type in lang, in no particular order: what a
// status column must have room for.
std::vector<std::string> StatusNamesOf(BrowseType type, const std::string& lang);
bool ViewObject(BrowseType type, const std::string& id);

}  // namespace plenko

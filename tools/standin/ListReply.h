// The JSON reply of a list request: the data object, encoded once more as a string, with the
// MD5 of that string; and the faults that bend it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "standin/SampleData.h"

namespace standin {

// One page of `all`: pageID clamped to 1..pageTotal, 0 when the list is empty.
nlohmann::json ListData(int kind, const std::vector<Item>& all, long requestedPage, int perPage,
                        const std::string& pageCookie);

// The body as sent; `fault` is one of the list faults or anything else for a sound reply.
std::string ListBody(int kind, nlohmann::json data, const std::string& fault);

}  // namespace standin

// The /__standin/ endpoints that tests use: the request log, run-time switches, new items, the
// prepared benchmark reply, and fixed HTTP cases for the HTTP client's own tests.
#pragma once

#include <string>

#include "HttpLib.h"
#include "StandinState.h"

namespace standin {

inline constexpr const char kControlPrefix[] = "/__standin/";

void ServeControl(StandinState& state, const std::string& rawTarget, httplib::Response& res);

}  // namespace standin

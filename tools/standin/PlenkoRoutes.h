// What the stand-in answers as a Plenko server: discovery, sign-in and sign-out, the lists and
// the item pages, in the query form and the path form alike.
#pragma once

#include <string>

#include "standin/HttpLib.h"
#include "standin/StandinState.h"

namespace standin {

void ServePlenko(StandinState& state, const std::string& rawTarget, httplib::Response& res);

}  // namespace standin

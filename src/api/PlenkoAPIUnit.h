// The Plenko server API client: plain C++ over libcurl, simdjson (replies), nlohmann::json (the
// settings file) and OpenSSL.
#pragma once

#include "ApiState.h"
#include "Http.h"
#include "JsonRead.h"
#include "Lists.h"
#include "RequestUrls.h"
#include "Settings.h"
#include "SignIn.h"
#include "StatusNames.h"

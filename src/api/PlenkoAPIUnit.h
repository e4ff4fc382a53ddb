// The Plenko server API client: plain C++ over libcurl, simdjson (replies), nlohmann::json (the
// settings file) and OpenSSL.
#pragma once

#include "api/ApiState.h"
#include "api/Http.h"
#include "api/JsonRead.h"
#include "api/Lists.h"
#include "api/RequestUrls.h"
#include "api/Settings.h"
#include "api/SignIn.h"
#include "api/StatusNames.h"

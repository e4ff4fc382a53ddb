// How the discovery and sign-in replies are judged, apart from fetching them; the fuzz targets
// feed these directly.
#pragma once

#include <string>

namespace plenko {

// True when body is a JSON object; it then replaces ServerConfig.
bool AcceptDiscoveryReply(const std::string& body);

// True unless body is empty, not a JSON object, or its string "status" is exactly "failed".
bool SignInReplyAccepted(const std::string& body);

}  // namespace plenko

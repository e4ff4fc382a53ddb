// Server discovery, sign-in and sign-out.
#pragma once

#include "ApiState.h"

namespace plenko {

void GetConfig(HandleResult& result);
void Login(HandleResult& result);
void Logout(HandleResult& result);
// GetConfig, Login, then SaveUserConfig.
void SignIn(HandleResult& result);

// Signs in again for a session the server has dropped, with User's address, account and digest:
// discovery and sign-in only, nothing saved. ServerConfig is left alone, as the window thread
// may read it meanwhile; on success `newConfig` holds the discovery reply to put in its place.
void QuietSignIn(HandleResult& result, Json& newConfig);

}  // namespace plenko

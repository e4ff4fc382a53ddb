// Server discovery, sign-in and sign-out.
#pragma once

#include "api/ApiState.h"

namespace plenko {

void GetConfig(HandleResult& result);
void Login(HandleResult& result);
// LogoutRequest and SendLogout on the calling thread, then the digest forgotten unless it is
// remembered; always succeeds.
void Logout(HandleResult& result);
// Sign-out in halves, so that its request need not hold up the window thread: the request for
// the current session (empty when none can be built), taken where the state lives ...
std::string LogoutRequest();
// ... and sent from any thread, cut at one second and never repeated: a hung server then keeps
// the session until it ends it itself, which the trace says.
void SendLogout(const std::string& url);
// GetConfig, Login, then SaveUserConfig.
void SignIn(HandleResult& result);

// Signs in again for a session the server has dropped, with User's address, account and digest:
// discovery and sign-in only, nothing saved. ServerConfig is left alone, as the window thread
// may read it meanwhile; on success `newConfig` holds the discovery reply to put in its place.
// refused: the server answered the sign-in and did not accept it (a changed password, a locked
// account); trying again with the same digest could only lock the account.
void QuietSignIn(HandleResult& result, Json& newConfig, bool& refused);

}  // namespace plenko

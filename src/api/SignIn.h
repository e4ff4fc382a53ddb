// Server discovery, sign-in and sign-out.
#pragma once

#include "ApiState.h"

namespace plenko {

void GetConfig(HandleResult& result);
void Login(HandleResult& result);
void Logout(HandleResult& result);
// GetConfig, Login, then SaveUserConfig.
void SignIn(HandleResult& result);

}  // namespace plenko

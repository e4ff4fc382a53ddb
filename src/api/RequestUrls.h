// Builds every request URL (and item page address) in the server's query or path style.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "api/ApiState.h"

namespace plenko {

using ParamList = std::vector<std::pair<std::string, std::string>>;

// Raised when the sign-in URL cannot be built because "rand" is missing or unusable.
class ApiError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string GetAPI(const ParamList& params);
// The same from a given discovery reply instead of ServerConfig: for a sign-in whose reply may
// only replace ServerConfig later, on the thread that reads it.
std::string GetAPI(const ParamList& params, const Json& config);

// MD5 of passMd5 followed by the decimal rand, as 32 lower-case hex digits.
std::string SignInDigest(const std::string& passMd5, long long rand);

// Lower-case hex MD5 of the bytes of text.
std::string Md5Hex(const std::string& text);

}  // namespace plenko

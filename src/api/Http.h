// All traffic to the server: one blocking GET per call, the body as CR LF joined lines, or the
// empty text when the transfer failed.
#pragma once

#include <string>

namespace plenko {

std::string HttpGet(const std::string& url);

// The same with its own wait limit in seconds (connect and low-speed); sign-out uses a short
// one so that the window thread never freezes on an unreachable server.
std::string HttpGetWithTimeout(const std::string& url, long waitSeconds);

// While one of these lives, every transfer in flight fails at its next progress callback and
// new ones fail at once; sign-out and exit hold one while they join the workers.
class TransferAbortScope {
public:
    TransferAbortScope();
    ~TransferAbortScope();
    TransferAbortScope(const TransferAbortScope&) = delete;
    TransferAbortScope& operator=(const TransferAbortScope&) = delete;
};

// Test-only: trust this PEM file instead of the system's roots (empty restores the roots).
void SetHttpCaFileForTesting(const std::string& pemPath);

// The body as HttpGet returns it: each line (ending at LF, a CR before the LF belonging to the
// line end) followed by CR LF; an empty body stays empty.
std::string JoinLinesCrLf(const std::string& body);

// The diagnostic hook; it discards its arguments.
void Trace(const std::string& message, const std::string& detail);

// Three CR LF joined lines: message, "Request get: " + url with the password and session values
// masked, "Server returned: " + body.
std::string FailureText(const std::string& message, const std::string& url,
                        const std::string& body);

}  // namespace plenko

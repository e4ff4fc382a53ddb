// All traffic to the server: one blocking GET per call, the body as CR LF joined lines, or the
// empty text when the transfer failed.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace plenko {

// What a failed transfer knows of its cause beyond the empty body, for the user's message.
struct TransferFailure {
    std::string certificate;  // libcurl's reason when the server's certificate did not verify
    std::string caFile;       // with it: why the CA file the user trusts is not in use
    // No reply because the server could not be reached (name not resolved, connection refused
    // or cut, no answer in time), which may mend itself, as when the network comes up late;
    // unlike a certificate, an oversized body or an abort, which waiting does not mend.
    bool unreachable = false;
};

// Each wait on the connection may last 90 s, the whole transfer 180 s. HTTPS servers are
// verified against the system's roots and the CA file set with SetTrustedCaFile.
std::string HttpGet(const std::string& url);
// The same, filling *failure when the server's certificate was the reason it failed, or when
// the server could not be reached.
std::string HttpGet(const std::string& url, TransferFailure* failure);

// The same with its own limits in seconds: waitSeconds for each wait (connect and low speed),
// transferSeconds for the whole transfer. Sign-out uses short ones so that the window thread
// never freezes on an unreachable or trickling server.
std::string HttpGetWithTimeout(const std::string& url, long waitSeconds, long transferSeconds);

// While one of these lives, every transfer in flight fails at its next progress callback and
// new ones fail at once; sign-out and exit hold one while they join the workers.
class TransferAbortScope {
public:
    TransferAbortScope();
    ~TransferAbortScope();
    TransferAbortScope(const TransferAbortScope&) = delete;
    TransferAbortScope& operator=(const TransferAbortScope&) = delete;
};

// Test-only: trust this PEM file instead of the system's roots (empty restores the roots); the
// CA file the user trusts still counts beside it.
void SetHttpCaFileForTesting(const std::string& pemPath);
// Test-only: the whole-transfer limit of HttpGet (zero restores 180 s).
void SetHttpTransferLimitForTesting(std::chrono::milliseconds limit);

// The body as HttpGet returns it: each line (ending at LF, a CR before the LF belonging to the
// line end) followed by CR LF; an empty body stays empty.
std::string JoinLinesCrLf(const std::string& body);

// Three CR LF joined lines: message, "Request get: " + url with the password and session values
// masked, "Server returned: " + at most the first 1,024 bytes of body, cut on a UTF-8 boundary.
std::string FailureText(const std::string& message, const std::string& url,
                        const std::string& body);
// With a certificate failure, its reason (and the CA file's problem) follow the message, each
// on a line of its own, before the request line.
std::string FailureText(const std::string& message, const std::string& url, const std::string& body,
                        const TransferFailure& failure);

}  // namespace plenko

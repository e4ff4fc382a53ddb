#include "api/SignIn.h"

#include <exception>
#include <utility>

#include "api/Http.h"
#include "api/ReplyJson.h"
#include "api/RequestUrls.h"
#include "api/Settings.h"
#include "api/SignInReplies.h"
#include "platform/Trace.h"
#include "strings/StringsUnit.h"

namespace plenko {
namespace {

using StringsUnit::TextId;

// Each wait and the whole sign-out request: a user signing out or leaving waits for nothing.
constexpr long kLogoutSeconds = 1;

// Last resort for an exception from building the message itself (out of memory).
void SetFailure(HandleResult& result, TextId message, const std::string& url,
                const std::string& body, const TransferFailure& failure = {}) {
    result.Success = false;
    try {
        result.Message = FailureText(StringsUnit::Text(message), url, body, failure);
    } catch (...) {
        result.Message.clear();
    }
}

// A discovery reply must be a JSON object; `config` is left alone otherwise.
bool ReadDiscoveryReply(const std::string& body, Json& config) {
    if (body.empty()) return false;
    ReplyJson reply;
    if (!reply.Parse(body) || !reply.Root().is_object()) return false;
    // Kept whole: later requests and item links read its session members on either thread.
    config = ToJson(reply.Root());
    return true;
}

// The discovery request: `url` and `failure` say what it asked and how it failed, and
// result.Unreachable whether no server answered at all.
std::string FetchDiscovery(HandleResult& result, std::string& url, TransferFailure& failure) {
    url = User.Url + "/index.php?mode=getconfig";
    result.Unreachable = false;
    std::string body = HttpGet(url, &failure);
    result.Unreachable = body.empty() && failure.unreachable;
    return body;
}

}  // namespace

bool AcceptDiscoveryReply(const std::string& body) {
    Json reply;
    if (!ReadDiscoveryReply(body, reply)) return false;
    ServerConfig = std::move(reply);
    return true;
}

bool SignInReplyAccepted(const std::string& body) {
    if (body.empty()) return false;
    ReplyJson reply;
    if (!reply.Parse(body) || !reply.Root().is_object()) return false;
    return ReadString(reply.Root(), "status", "") != "failed";
}

void GetConfig(HandleResult& result) {
    Trace("BEGIN: GetConfig", "`");
    std::string url;
    std::string body;
    TransferFailure failure;
    try {
        result.Success = true;
        body = FetchDiscovery(result, url, failure);
        result.Success = AcceptDiscoveryReply(body);
    } catch (...) {
        result.Success = false;
    }
    if (!result.Success) SetFailure(result, TextId::rserrorcannotconnectplenko, url, body, failure);
    Trace("END: GetConfig", result.Success ? "ok" : "failed");
}

namespace {

// refused, when given, tells whether the server answered the sign-in and did not accept it.
void LoginWith(const Json& config, HandleResult& result, bool* refused = nullptr) {
    std::string url;
    std::string body;
    TransferFailure failure;
    result.Unreachable = false;
    try {
        result.Success = true;
        try {
            url = GetAPI({{"module", "user"}, {"method", "login"}}, config);
        } catch (const ApiError&) {
            // No usable "rand": nothing is sent, and the failure text names no URL.
            url.clear();
            result.Success = false;
        }
        if (result.Success) {
            body = HttpGet(url, &failure);
            result.Unreachable = body.empty() && failure.unreachable;
            result.Success = SignInReplyAccepted(body);
        }
    } catch (...) {
        result.Success = false;
    }
    if (refused) *refused = !result.Success && !body.empty();
    if (!result.Success) SetFailure(result, TextId::rserrorloginfailed, url, body, failure);
}

}  // namespace

void Login(HandleResult& result) {
    Trace("BEGIN: Login", "`");
    static const Json none;
    LoginWith(ServerConfig ? *ServerConfig : none, result);
    Trace("END: Login", result.Success ? "ok" : "failed");
}

std::string LogoutRequest() {
    try {
        return GetAPI({{"module", "user"}, {"method", "logout"}});
    } catch (...) {
        return std::string();
    }
}

void SendLogout(const std::string& url) {
    if (url.empty()) return;
    try {
        if (HttpGetWithTimeout(url, kLogoutSeconds, kLogoutSeconds).empty())
            Trace("Logout", "no reply within 1 s, not sent again: the server may keep the session");
    } catch (...) {
        // Signing out always proceeds, whatever happened to the request.
    }
}

void Logout(HandleResult& result) {
    Trace("BEGIN: Logout", "`");
    SendLogout(LogoutRequest());
    ForgetUnrememberedDigest();
    result.Success = true;
    Trace("END: Logout", "`");
}

void SignIn(HandleResult& result) {
    result.Unreachable = false;
    try {
        GetConfig(result);
        if (!result.Success) return;
        Login(result);
        if (!result.Success) return;
        std::string reason;
        if (SaveUserConfig(&reason)) return;
        // A file that must never be written keeps nobody out: the login window said at start
        // that this run saves nothing.
        if (SettingsFileRefusal()) {
            Trace("SaveUserConfig", "not saved: " + reason);
            return;
        }
        result.Success = false;
        result.Message = StringsUnit::Format(TextId::rserrorsavesettings, reason.c_str());
    } catch (...) {
        result.Success = false;
    }
}

void QuietSignIn(HandleResult& result, Json& newConfig, bool& refused) {
    Trace("BEGIN: QuietSignIn", "`");
    refused = false;
    std::string url;
    std::string body;
    TransferFailure failure;
    try {
        body = FetchDiscovery(result, url, failure);
        Json config;
        if (!ReadDiscoveryReply(body, config)) {
            SetFailure(result, TextId::rserrorcannotconnectplenko, url, body, failure);
        } else {
            LoginWith(config, result, &refused);
            if (result.Success) newConfig = std::move(config);
        }
    } catch (...) {
        SetFailure(result, TextId::rserrorcannotconnectplenko, url, body);
    }
    Trace("END: QuietSignIn", result.Success ? "ok" : "failed");
}

}  // namespace plenko

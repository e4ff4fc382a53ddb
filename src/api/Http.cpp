#include "Http.h"

#include <atomic>
#include <memory>
#include <mutex>

#include <curl/curl.h>

#include "ApiState.h"
#include "JsonRead.h"
#include "Utf8Cut.h"
#include "plenko/Version.h"

namespace plenko {
namespace {

constexpr long kDefaultWaitSeconds = 90;
// A reply that trickles in never trips the per-wait limit; this ends it all the same.
constexpr long kDefaultTransferMs = 180 * 1000;
// What a page of a list can need; a body beyond it is treated as a failed transfer.
constexpr size_t kMaxBodyBytes = 16u * 1024u * 1024u;
// The part of a body that a failure text quotes; a whole web page would swamp the window.
constexpr size_t kQuotedBodyBytes = 1024;
constexpr const char* kUserAgent = "plenko-notifier/" PLENKO_VERSION;
constexpr const char* kMask = "******";

std::atomic<int> liveAbortScopes{0};
std::atomic<long> transferMsForTesting{0};

std::mutex caFileMutex;
std::string caFileForTesting;

std::string CaFileForTesting() {
    std::lock_guard<std::mutex> lock(caFileMutex);
    return caFileForTesting;
}

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Body {
    std::string bytes;
    bool overflow = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* userData) {
    auto* body = static_cast<Body*>(userData);
    const size_t n = size * count;
    if (n > kMaxBodyBytes - body->bytes.size()) {
        body->overflow = true;
        return 0;  // anything short of n makes libcurl fail the transfer
    }
    body->bytes.append(data, n);
    return n;
}

// libcurl calls this at least once a second, also while connecting, so an abort scope ends a
// transfer within about a second.
int Progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return liveAbortScopes.load() > 0 ? 1 : 0;
}

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

std::string Fetch(const std::string& url, long waitSeconds, long transferMs) {
    if (liveAbortScopes.load() > 0) return std::string();
    InitCurlOnce();
    EasyHandle curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) return std::string();
    CURL* h = curl.get();
    if (waitSeconds < 1) waitSeconds = 1;
    if (transferMs < 1) transferMs = 1;

    Body body;
    const std::string caFile = CaFileForTesting();
    bool ok = curl_easy_setopt(h, CURLOPT_URL, url.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0) == CURLE_OK;
    // libcurl would offer "http/1.0" by ALPN, which some TLS front ends refuse outright; a plain
    // HTTP/1.0 client offers no protocol name at all.
    ok = ok && curl_easy_setopt(h, CURLOPT_SSL_ENABLE_ALPN, 0L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent) == CURLE_OK;
    // No proxy at all, whatever the environment says.
    ok = ok && curl_easy_setopt(h, CURLOPT_PROXY, "") == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_NOPROXY, "*") == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
    // Per-wait limits: connecting, and any stretch without data; then one on the whole transfer.
    ok = ok && curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, waitSeconds) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, waitSeconds) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, transferMs) == CURLE_OK;
    // Workers run transfers on their own threads; signals would hit the wrong one.
    ok = ok && curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    if (!caFile.empty()) ok = ok && curl_easy_setopt(h, CURLOPT_CAINFO, caFile.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_WRITEDATA, &body) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Progress) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    if (!ok) return std::string();

    if (curl_easy_perform(h) != CURLE_OK || body.overflow) return std::string();
    return JoinLinesCrLf(body.bytes);
}

// Replaces the value of each query parameter whose name is "password" or sessionName.
std::string MaskQuery(const std::string& url, const std::string& sessionName) {
    const size_t question = url.find('?');
    if (question == std::string::npos) return url;
    std::string out = url.substr(0, question + 1);
    size_t start = question + 1;
    while (true) {
        const size_t amp = url.find('&', start);
        const size_t end = amp == std::string::npos ? url.size() : amp;
        const std::string part = url.substr(start, end - start);
        const size_t eq = part.find('=');
        if (eq != std::string::npos) {
            const std::string name = part.substr(0, eq);
            if (name == "password" || name == sessionName)
                out += name + "=" + kMask;
            else
                out += part;
        } else {
            out += part;
        }
        if (amp == std::string::npos) break;
        out += '&';
        start = amp + 1;
    }
    return out;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// Lines end at LF, with a CR right before it belonging to the line end; each line is written
// back followed by CR LF, so a non-empty body always ends in CR LF.
std::string JoinLinesCrLf(const std::string& body) {
    std::string out;
    out.reserve(body.size() + body.size() / 16 + 2);
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('\n', start);
        const bool lastWithoutLf = end == std::string::npos;
        if (lastWithoutLf) end = body.size();
        size_t lineEnd = end;
        if (!lastWithoutLf && lineEnd > start && body[lineEnd - 1] == '\r') --lineEnd;
        out.append(body, start, lineEnd - start);
        out += "\r\n";
        start = end + 1;
    }
    return out;
}

std::string HttpGet(const std::string& url) {
    const long forTesting = transferMsForTesting.load();
    return Fetch(url, kDefaultWaitSeconds, forTesting > 0 ? forTesting : kDefaultTransferMs);
}

std::string HttpGetWithTimeout(const std::string& url, long waitSeconds, long transferSeconds) {
    // Clamped so that the milliseconds cannot overflow.
    if (transferSeconds > 86400) transferSeconds = 86400;
    return Fetch(url, waitSeconds, transferSeconds * 1000);
}

TransferAbortScope::TransferAbortScope() {
    liveAbortScopes.fetch_add(1);
}
TransferAbortScope::~TransferAbortScope() {
    liveAbortScopes.fetch_sub(1);
}

void SetHttpCaFileForTesting(const std::string& pemPath) {
    std::lock_guard<std::mutex> lock(caFileMutex);
    caFileForTesting = pemPath;
}

void SetHttpTransferLimitForTesting(std::chrono::milliseconds limit) {
    transferMsForTesting = static_cast<long>(limit.count());
}

void Trace(const std::string&, const std::string&) {}

std::string FailureText(const std::string& message, const std::string& url,
                        const std::string& body) {
    static const Json none;
    const Json& config = ServerConfig ? *ServerConfig : none;
    // The path-form sign-in names the session "sid" when the server gave no name.
    const std::string base = url.substr(0, url.find('?'));
    const std::string sessionName =
        ReadString(config, "sessionName", EndsWith(base, "/user-login.json") ? "sid" : "");
    return message + "\r\n" + "Request get: " + MaskQuery(url, sessionName) + "\r\n" +
           "Server returned: " + body.substr(0, Utf8BytesPrefix(body, kQuotedBodyBytes));
}

}  // namespace plenko

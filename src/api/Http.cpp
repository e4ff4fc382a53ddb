#include "api/Http.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include "api/ApiState.h"
#include "api/JsonRead.h"
#include "api/TrustedRoots.h"
#include "api/Utf8Cut.h"
#include "platform/Trace.h"
#include "plenko/Version.h"
#include "strings/StringsUnit.h"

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

std::atomic<int> liveAbortScopes{0};
std::atomic<long> transferMsForTesting{0};

}  // namespace

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

namespace {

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

// The shared store fills itself from the system's folder while chains are built, and OpenSSL
// reads its entries outside the store's own lock: verifications take turns, each about a
// millisecond, so that no chain is read while another request adds a root.
std::mutex verifyTurn;

int VerifyInTurn(X509_STORE_CTX* context, void*) {
    std::lock_guard<std::mutex> turn(verifyTurn);
    return X509_verify_cert(context);
}

// Each connection gets its own context from libcurl; only the parsed roots are shared, so every
// request still makes a full handshake and verifies the chain and the host name.
CURLcode AttachTrustedRoots(CURL*, void* sslContext, void* store) {
    SSL_CTX* context = static_cast<SSL_CTX*>(sslContext);
    SSL_CTX_set1_cert_store(context, static_cast<X509_STORE*>(store));
    SSL_CTX_set_cert_verify_callback(context, &VerifyInTurn, nullptr);
    return CURLE_OK;
}

bool IsHttpsUrl(const std::string& url) {
    static constexpr std::string_view scheme = "https://";
    if (url.size() < scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    }
    return true;
}

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

bool Unreachable(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
            return true;
        default:
            return false;
    }
}

std::string MaskedRequestUrl(const std::string& url);

std::string Fetch(const std::string& url, long waitSeconds, long transferMs,
                  TransferFailure* failure) {
    if (TraceEnabled()) Trace("HttpGet", MaskedRequestUrl(url));
    if (liveAbortScopes.load() > 0) {
        Trace("HttpGet", "aborted");
        return std::string();
    }
    InitCurlOnce();
    EasyHandle curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) return std::string();
    CURL* h = curl.get();
    if (waitSeconds < 1) waitSeconds = 1;
    if (transferMs < 1) transferMs = 1;

    // Held until the transfer ends; a store parsed again meanwhile serves the next request.
    std::shared_ptr<const TrustedRoots> roots;
    if (IsHttpsUrl(url)) {
        roots = CurrentTrustedRoots();
        if (!roots) {
            Trace("HttpGet failed", "no store of trusted roots");
            return std::string();
        }
    }

    Body body;
    char errorText[CURL_ERROR_SIZE] = "";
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
    // libcurl would parse the whole system bundle again for every handle; the shared store
    // takes its place.
    ok = ok && curl_easy_setopt(h, CURLOPT_CAINFO, nullptr) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_CAPATH, nullptr) == CURLE_OK;
    if (roots) {
        ok = ok && curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &AttachTrustedRoots) == CURLE_OK;
        ok = ok && curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, roots->store) == CURLE_OK;
    }
    ok = ok && curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_WRITEDATA, &body) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Progress) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    if (!ok) return std::string();

    const CURLcode code = curl_easy_perform(h);
    if (code != CURLE_OK || body.overflow) {
        const std::string reason = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
        if (TraceEnabled()) Trace("HttpGet failed", body.overflow ? "body over 16 MiB" : reason);
        if (failure != nullptr && code == CURLE_PEER_FAILED_VERIFICATION) {
            failure->certificate = reason;
            if (roots) failure->caFile = roots->caFileProblem;
        }
        if (failure != nullptr && !body.overflow) failure->unreachable = Unreachable(code);
        return std::string();
    }
    if (TraceEnabled()) {
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        Trace("HttpGet done", "status " + std::to_string(status) + ", " +
                                  std::to_string(body.bytes.size()) + " bytes");
    }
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
                out += name + "=" + std::string(kSecretMask);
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

std::string SessionParameterName(const std::string& url) {
    static const Json none;
    const Json& config = ServerConfig ? *ServerConfig : none;
    // The path-form sign-in names the session "sid" when the server gave no name.
    const std::string base = url.substr(0, url.find('?'));
    return ReadString(config, "sessionName", EndsWith(base, "/user-login.json") ? "sid" : "");
}

std::string MaskedRequestUrl(const std::string& url) {
    const std::string sessionName = SessionParameterName(url);
    if (!sessionName.empty()) SetTracedSessionName(sessionName);
    return MaskQuery(url, sessionName);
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
    return HttpGet(url, nullptr);
}

std::string HttpGet(const std::string& url, TransferFailure* failure) {
    const long forTesting = transferMsForTesting.load();
    return Fetch(url, kDefaultWaitSeconds, forTesting > 0 ? forTesting : kDefaultTransferMs,
                 failure);
}

std::string HttpGetWithTimeout(const std::string& url, long waitSeconds, long transferSeconds) {
    // Clamped so that the milliseconds cannot overflow.
    if (transferSeconds > 86400) transferSeconds = 86400;
    return Fetch(url, waitSeconds, transferSeconds * 1000, nullptr);
}

TransferAbortScope::TransferAbortScope() {
    liveAbortScopes.fetch_add(1);
}
TransferAbortScope::~TransferAbortScope() {
    liveAbortScopes.fetch_sub(1);
}

void SetHttpCaFileForTesting(const std::string& pemPath) {
    SetSystemRootsForTesting(pemPath);
}

void SetHttpTransferLimitForTesting(std::chrono::milliseconds limit) {
    transferMsForTesting = static_cast<long>(limit.count());
}

std::string FailureText(const std::string& message, const std::string& url,
                        const std::string& body) {
    return FailureText(message, url, body, TransferFailure{});
}

std::string FailureText(const std::string& message, const std::string& url, const std::string& body,
                        const TransferFailure& failure) {
    using StringsUnit::TextId;
    std::string text = message + "\r\n";
    if (!failure.certificate.empty()) {
        text +=
            StringsUnit::Format(TextId::rserrorcertificate, failure.certificate.c_str()) + "\r\n";
        if (!failure.caFile.empty())
            text += StringsUnit::Format(TextId::rserrorcafile, failure.caFile.c_str()) + "\r\n";
    }
    std::string request = MaskQuery(url, SessionParameterName(url));
    MaskAddressPasswords(request);
    return text + "Request get: " + request + "\r\n" +
           "Server returned: " + body.substr(0, Utf8BytesPrefix(body, kQuotedBodyBytes));
}

}  // namespace plenko

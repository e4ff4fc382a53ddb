#include "Http.h"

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

#include "ApiState.h"
#include "JsonRead.h"
#include "TrustedRoots.h"
#include "Utf8Cut.h"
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
constexpr const char* kMask = "******";

std::atomic<bool> traceEnabled{false};
std::mutex traceMutex;  // one line at a time; also guards tracedSessionName
// The session parameter of the requests traced last, masked wherever a trace line shows it.
std::string tracedSessionName;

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

std::string SessionParameterName(const std::string& url) {
    static const Json none;
    const Json& config = ServerConfig ? *ServerConfig : none;
    // The path-form sign-in names the session "sid" when the server gave no name.
    const std::string base = url.substr(0, url.find('?'));
    return ReadString(config, "sessionName", EndsWith(base, "/user-login.json") ? "sid" : "");
}

std::string MaskedRequestUrl(const std::string& url) {
    const std::string sessionName = SessionParameterName(url);
    if (!sessionName.empty()) {
        std::lock_guard<std::mutex> lock(traceMutex);
        tracedSessionName = sessionName;
    }
    return MaskQuery(url, sessionName);
}

// Masks the value of every "name=" that follows a '?' or '&' in free text (a failure text, an
// error message), up to the next '&', blank, quote or line end.
void MaskParameter(std::string& text, const std::string& name) {
    if (name.empty()) return;
    const std::string key = name + "=";
    size_t at = 0;
    while ((at = text.find(key, at)) != std::string::npos) {
        if (at == 0 || (text[at - 1] != '?' && text[at - 1] != '&')) {
            at += key.size();
            continue;
        }
        const size_t start = at + key.size();
        size_t end = start;
        while (end < text.size() &&
               std::string_view("&\\ \t\r\n\"'<>").find(text[end]) == std::string_view::npos)
            ++end;
        text.replace(start, end - start, kMask);
        at = start + std::char_traits<char>::length(kMask);
    }
}

// Hides the password of every address written "scheme://user:password@host" in the text: a
// server behind a protected proxy takes it in the address the user typed.
void MaskAddressPasswords(std::string& text) {
    size_t at = 0;
    while ((at = text.find("://", at)) != std::string::npos) {
        const size_t start = at + 3;
        size_t end = start;
        while (end < text.size() &&
               std::string_view("/?#\\ \t\r\n\"'<>").find(text[end]) == std::string_view::npos)
            ++end;
        // The last '@' ends the user part; a ':' before it starts the password.
        const size_t atSign = end > start ? text.rfind('@', end - 1) : std::string::npos;
        const size_t colon = atSign != std::string::npos && atSign >= start ? text.find(':', start)
                                                                            : std::string::npos;
        if (colon == std::string::npos || colon + 1 >= atSign) {
            at = end;
            continue;
        }
        text.replace(colon + 1, atSign - colon - 1, kMask);
        at = colon + 1 + std::char_traits<char>::length(kMask) + 1;
    }
}

// Control characters would break the one-line-per-call form of the trace.
void AppendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            out += ' ';
        } else {
            out += c;
        }
    }
}

std::string TimeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[40];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(text + n, sizeof text - n, ".%03d", static_cast<int>(millis));
    return text;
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

void SetTraceEnabled(bool on) {
    traceEnabled.store(on, std::memory_order_relaxed);
}

bool TraceEnabled() {
    return traceEnabled.load(std::memory_order_relaxed);
}

void Trace(std::string_view message, std::string_view detail) {
    if (!TraceEnabled()) return;
    try {
        std::string line = TimeStamp();
        line += " plenko-notifier: ";
        AppendEscaped(line, message);
        // A lone "`" is the callers' word for "no detail".
        if (!detail.empty() && detail != "`") {
            line += " | ";
            AppendEscaped(line, detail);
        }
        std::lock_guard<std::mutex> lock(traceMutex);
        MaskParameter(line, "password");
        MaskParameter(line, tracedSessionName);
        MaskAddressPasswords(line);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    } catch (...) {
        // Tracing must never be the reason something fails.
    }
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

/*
 * Turns a parameter list and the server's discovery reply into one request URL. GetAPI reads the
 * URL style and the session name and id from the reply, then hands them to QueryForm or PathForm,
 * which write the same request in the server's two styles. Both take the base address from the
 * shared User. For a sign-in they also take the account and password digest from there, need a
 * usable "rand" in the reply, and throw ApiError without one. Apart from the escaped account,
 * values go into the URL exactly as given.
 */
#include "api/RequestUrls.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include <curl/curl.h>
#include <openssl/evp.h>

#include "api/ApiState.h"
#include "api/JsonRead.h"

namespace plenko {
namespace {

// Names that are never passed on as extra parameters. The path form has no "id" here: there an
// item number travels as a word of the path.
constexpr std::array<const char*, 10> kQueryExcluded = {
    "viewType", "module", "method",   "moduleName", "methodName",
    "pageID",   "type",   "recTotal", "recPerPage", "id"};
constexpr std::array<const char*, 9> kPathExcluded = {"viewType",   "module",     "method",
                                                      "moduleName", "methodName", "pageID",
                                                      "type",       "recTotal",   "recPerPage"};

// The length is a template parameter so that both lists, of different sizes, fit. Names match by
// exact case: "pageid" is not excluded by "pageID".
template <size_t N>
bool Excluded(const std::array<const char*, N>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The first entry wins when a name repeats. A name present with an empty value gives that empty
// text, not the fallback.
std::string Value(const ParamList& params, const std::string& name,
                  const std::string& fallback = std::string()) {
    for (const auto& [key, value] : params)
        if (key == name) return value;
    return fallback;
}

// Changes ASCII letters only, whatever the locale, so the bytes of a UTF-8 character stay intact.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Before any discovery reply this gives a null JSON value, from which the readers take their
// defaults. The reference is good only until ServerConfig is replaced.
const Json& Config() {
    static const Json none;
    return ServerConfig ? *ServerConfig : none;
}

// The discovery reply's "rand": a JSON number (rounded when fractional) or a text holding a
// plain decimal integer, within 64 bits. Anything else cannot sign a digest.
std::optional<long long> ReadRand(const Json& config) {
    if (!config.is_object()) return std::nullopt;
    const auto it = config.find("rand");
    if (it == config.end()) return std::nullopt;
    const Json& v = *it;
    // Tested before is_number_integer, which is also true for unsigned values: 9223372036854775808
    // must be refused here, or it would turn negative in the conversion.
    if (v.is_number_unsigned()) {
        const auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<long long>::max())) return std::nullopt;
        return static_cast<long long>(u);
    }
    if (v.is_number_integer()) return v.get<long long>();
    if (v.is_number_float()) {
        // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The range is checked on
        // the rounded value, the one that is converted.
        const double d = std::round(v.get<double>());
        // [-2^63, 2^63) is the range a double can convert to int64 without overflow.
        if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<long long>(d);
    }
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        // A lone "-" has no digits and is refused, as are an empty text, "+5" and " 5".
        const size_t digitsFrom = (!s.empty() && s[0] == '-') ? 1 : 0;
        if (s.size() == digitsFrom) return std::nullopt;
        if (!std::all_of(s.begin() + digitsFrom, s.end(),
                         [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        long long n = 0;
        // Digits alone do not prove that the number fits; from_chars reports an overflow. Leading
        // zeros vanish, so "007" is signed as 7.
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
        if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
        return n;
    }
    return std::nullopt;
}

std::string SignInDigestFromConfig(const Json& config) {
    const std::optional<long long> rand = ReadRand(config);
    if (!rand) throw ApiError("The server sent no usable \"rand\" for the sign-in digest.");
    return SignInDigest(User.PassMd5, *rand);
}

// The account is the one value a user types freely; unescaped, "&", "#" or "+" in it would
// change the request.
std::string EscapedAccount() {
    // libcurl allocates the escaped text, so curl_free must release it. For an empty account the
    // length 0 makes curl measure the text itself, which gives an empty result.
    std::unique_ptr<char, decltype(&curl_free)> escaped(
        curl_easy_escape(nullptr, User.Account.data(), static_cast<int>(User.Account.size())),
        &curl_free);
    if (!escaped) throw ApiError("Cannot encode the account name.");
    return escaped.get();
}

// Only the method ignores case: "getModel" and "GETMODEL" both match, while the module must be
// exactly "api".
bool IsGenericModelCall(const std::string& module, const std::string& method) {
    return module == "api" && Lower(method) == "getmodel";
}

// A sign-in returns early with its fixed set of fields. For other calls, extra parameters are
// passed on only by the generic model call.
std::string QueryForm(const Json& config, const ParamList& params, const std::string& module,
                      const std::string& method, const std::string& viewType,
                      const std::string& sessionName, const std::string& sessionId) {
    std::string url = User.Url + "/index.php?";
    if (module == "user" && method == "login") {
        return url + "m=user&f=login&account=" + EscapedAccount() +
               "&password=" + SignInDigestFromConfig(config) + "&" + sessionName + "=" + sessionId +
               "&t=json";
    }
    url += "m=" + module + "&f=" + method;
    if (IsGenericModelCall(module, method)) {
        url += "&moduleName=" + Value(params, "moduleName") +
               "&methodName=" + Value(params, "methodName") + "&params=";
        // The pairs follow "params=" unescaped, each ending in "&": x=1 and y=2 give
        // "&params=x=1&y=2&".
        for (const auto& [name, value] : params)
            if (!Excluded(kQueryExcluded, name)) url += name + "=" + value + "&";
    }
    if (module == "my") url += "&type=" + Value(params, "type");
    // The id's name is made from the module: module "task" with id 12 gives "&taskID=12".
    if (method == "view") url += "&" + module + "ID=" + Value(params, "id");
    const std::string pageId = Value(params, "pageID");
    if (!pageId.empty()) {
        url += method == "todo" ? "&account=&status=all&orderBy=id_desc,status,begin&"
                                : "&&orderBy=id_desc&";
        url += "recTotal=" + Value(params, "recTotal") +
               "&recPerPage=" + Value(params, "recPerPage") + "&pageID=" + pageId;
    }
    url += "&t=" + viewType;
    url += "&" + sessionName + "=" + sessionId;
    return url;
}

// The words of the path are joined by "-", each piece adding its own trailing one. Module "task",
// method "view" and id 12 build "task-view-12-", which ends as "task-view-12.json?" plus the
// session pair.
std::string PathForm(const Json& config, const ParamList& params, const std::string& module,
                     const std::string& method, const std::string& viewType,
                     const std::string& sessionName, const std::string& sessionId) {
    std::string url = User.Url + "/";
    if (module == "user" && method == "login") {
        // Here a reply without a session name falls back to "sid"; the sessionName argument would
        // be empty in that case.
        const std::string name = ReadString(config, "sessionName", "sid");
        return url + "user-login.json?account=" + EscapedAccount() +
               "&password=" + SignInDigestFromConfig(config) + "&" + name + "=" + sessionId;
    }
    url += module + "-" + method + "-";
    if (IsGenericModelCall(module, method))
        url += Value(params, "moduleName") + "-" + Value(params, "methodName") + "-";
    if (module == "my") url += Value(params, "type") + "-";
    // Extras keep the order of the list, so the caller's order decides the order of the words.
    for (const auto& [name, value] : params) {
        if (Excluded(kPathExcluded, name)) continue;
        if (method == "view" && name == "id")
            url += value + "-";
        else
            url += name + "=" + value + "-";
    }
    const std::string pageId = Value(params, "pageID");
    if (!pageId.empty()) {
        // The leading "-" follows the one already written, leaving an empty word between them, the
        // counterpart of "account=" in the query form.
        url += method == "todo" ? "-all-id_desc,status,begin-" : "id_desc-";
        url += Value(params, "recTotal") + "-" + Value(params, "recPerPage") + "-" + pageId;
    }
    // Drops the separator after the last word, as in "bug-browse-". With paging the URL ends in
    // the page number and normally has nothing to drop.
    if (!url.empty() && url.back() == '-') url.pop_back();
    url += "." + viewType;
    url += "?" + sessionName + "=" + sessionId;
    return url;
}

}  // namespace

std::string GetAPI(const ParamList& params) {
    return GetAPI(params, Config());
}

std::string GetAPI(const ParamList& params, const Json& config) {
    const std::string viewType = Value(params, "viewType", "json");
    const std::string module = Value(params, "module");
    const std::string method = Value(params, "method");
    // Any other or missing request type selects the path form.
    const bool queryForm = Lower(ReadString(config, "requestType", "")) == "get";
    const std::string sessionName = ReadString(config, "sessionName", "");
    const std::string sessionId = ReadString(config, "sessionID", "");
    return queryForm ? QueryForm(config, params, module, method, viewType, sessionName, sessionId)
                     : PathForm(config, params, module, method, viewType, sessionName, sessionId);
}

std::string Md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // OpenSSL may refuse MD5, for example when its active providers do not offer it; throwing
    // keeps an unset digest from being used.
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1)
        throw ApiError("MD5 is not available.");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // The high half of each byte comes first and zeros are kept, so 0x0a gives "0a" and 16
        // bytes always give 32 digits.
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0f];
    }
    return hex;
}

// passMd5 is hashed as text, so the case of its hex digits changes the result. A negative rand
// adds its minus sign.
std::string SignInDigest(const std::string& passMd5, long long rand) {
    return Md5Hex(passMd5 + std::to_string(rand));
}

}  // namespace plenko

// A discovery reply, judged like GetConfig does, then every request URL built from it; also
// the same bytes as a sign-in reply. Both judgements, and the kept discovery reply, must be what
// nlohmann's tree gives (how the client read replies before simdjson).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "api/Http.h"
#include "api/PlenkoAPIUnit.h"
#include "api/SignInReplies.h"

namespace {

// nlohmann refuses numbers beyond a double, which the client now reads as the largest one.
// The nesting limit now applies to the document alone, not to bytes after a NUL that ends it.
std::optional<plenko::Json> ParseWithNlohmann(const std::string& text) {
    if (text.empty() || !plenko::JsonDepthWithinLimit(text.substr(0, text.find('\0'))))
        return std::nullopt;
    plenko::Json value = plenko::Json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        const std::optional<std::string> wide = plenko::WidenNumbers(text);
        if (wide) value = plenko::Json::parse(*wide, nullptr, false);
    }
    if (!value.is_object()) return std::nullopt;  // also a parse error ("discarded")
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plenko::InitPlenkoAPI();
    plenko::User.Url = "http://plenko.example";
    plenko::User.Account = "demo";
    plenko::User.PassMd5 = plenko::Md5Hex("demo123");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    plenko::ServerConfig.reset();
    const std::optional<plenko::Json> expected = ParseWithNlohmann(body);
    if (plenko::AcceptDiscoveryReply(body) != expected.has_value()) std::abort();
    if (expected &&
        (*plenko::ServerConfig != *expected || plenko::ServerConfig->dump() != expected->dump()))
        std::abort();
    const bool refused = expected && plenko::ReadString(*expected, "status", "") == "failed";
    if (plenko::SignInReplyAccepted(body) != (expected && !refused)) std::abort();

    const plenko::ParamList requests[] = {
        {{"module", "user"}, {"method", "login"}},
        {{"module", "user"}, {"method", "logout"}},
        {{"module", "my"}, {"method", "task"}, {"type", "today"}},
        {{"module", "my"},
         {"method", "todo"},
         {"type", "assignedTo"},
         {"pageID", "2"},
         {"recTotal", "40"},
         {"recPerPage", "20"}},
        {{"module", "bug"}, {"method", "view"}, {"id", "7"}, {"viewType", "html"}},
    };
    for (const auto& params : requests) {
        std::string url;
        try {
            url = plenko::GetAPI(params);
        } catch (const plenko::ApiError&) {
            // No usable "rand": the sign-in reports a failure instead.
        }
        plenko::FailureText("message", url, body);
    }
    return 0;
}

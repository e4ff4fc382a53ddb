// A discovery reply, judged like GetConfig does, then every request URL built from it; also
// the same bytes as a sign-in reply.
#include <cstddef>
#include <cstdint>
#include <string>

#include "api/Http.h"
#include "api/PlenkoAPIUnit.h"
#include "api/SignInReplies.h"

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
    plenko::AcceptDiscoveryReply(body);
    plenko::SignInReplyAccepted(body);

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

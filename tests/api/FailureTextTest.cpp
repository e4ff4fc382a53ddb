#include <gtest/gtest.h>

#include "api/ApiState.h"
#include "api/ApiTestFixture.h"
#include "api/Http.h"
#include "api/RequestUrls.h"
#include "api/SignIn.h"
#include "support/LoopbackServer.h"

namespace {

using plenko::FailureText;
using plenko::GetAPI;
using plenko::GetConfig;
using plenko::HandleResult;
using plenko::Json;
using plenko::ServerConfig;
using plenko::SignInDigest;
using plenko::User;

std::string Repeat(const std::string& unit, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += unit;
    return text;
}

const std::string kThree = "\xE6\x96\xB0";     // a CJK character, three bytes
const std::string kFour = "\xF0\x9F\x98\x80";  // an emoji, four bytes

class FailureTextTest : public ::testing::Test {
protected:
    testsupport::CleanState clean;
};

TEST_F(FailureTextTest, ThreeLinesJoinedWithCrLf) {
    ServerConfig = Json{{"sessionName", "zsid"}};
    EXPECT_EQ(FailureText("Failed.", "http://pm/user-logout.json?zsid=S1", "<html>\r\n"),
              "Failed.\r\nRequest get: http://pm/user-logout.json?zsid=******\r\n"
              "Server returned: <html>\r\n");
    EXPECT_EQ(FailureText("Failed.", "", ""), "Failed.\r\nRequest get: \r\nServer returned: ");
}

TEST_F(FailureTextTest, MasksPasswordAndSessionValuesOnly) {
    struct Case {
        Json config;
        std::string url;
        std::string shown;
    };
    const Json named = {{"sessionName", "zsid"}};
    const std::vector<Case> cases = {
        {named, "http://pm/index.php?m=user&f=login&account=zoe&password=0123abcd&zsid=S1&t=json",
         "http://pm/index.php?m=user&f=login&account=zoe&password=******&zsid=******&t=json"},
        {named, "http://pm/user-login.json?account=zoe&password=0123abcd&zsid=S1",
         "http://pm/user-login.json?account=zoe&password=******&zsid=******"},
        // The doubled separator and every other parameter stay as they are.
        {named,
         "http://pm/index.php?m=my&f=bug&type=today&&orderBy=id_desc&recTotal=4&pageID=2&t=json"
         "&zsid=S1",
         "http://pm/index.php?m=my&f=bug&type=today&&orderBy=id_desc&recTotal=4&pageID=2&t=json"
         "&zsid=******"},
        // "sid" is only the session here when the server named none, and only in the path-form
        // sign-in.
        {named, "http://pm/my-bug-today.json?sid=x&zsid=S1",
         "http://pm/my-bug-today.json?sid=x&zsid=******"},
        {Json::object(), "http://pm/user-login.json?account=zoe&password=abc&sid=S1",
         "http://pm/user-login.json?account=zoe&password=******&sid=******"},
        {Json::object(), "http://pm/user-logout.json?sid=S1&=S1",
         "http://pm/user-logout.json?sid=S1&=******"},
        {Json::object(), "http://pm/index.php?m=user&f=logout&t=json&=S1",
         "http://pm/index.php?m=user&f=logout&t=json&=******"},
        // Names are compared whole; the path before "?" is never touched.
        {named, "http://pm/password=x/a.json?passwords=1&xzsid=2&zsid",
         "http://pm/password=x/a.json?passwords=1&xzsid=2&zsid"},
        {named, "http://pm/no-query.json", "http://pm/no-query.json"},
        // The password of an address with a user (a protected proxy), up to its last '@'.
        {named, "http://alice:S3cret@pm/index.php?m=user&password=0123abcd",
         "http://alice:******@pm/index.php?m=user&password=******"},
        {named, "https://alice:p@ss:w@pm:8443/my-bug.json?zsid=S1",
         "https://alice:******@pm:8443/my-bug.json?zsid=******"},
        {named, "http://alice@pm:8080/a.json", "http://alice@pm:8080/a.json"},
        {named, "http://alice:@pm/a.json", "http://alice:@pm/a.json"},
        {named, "http://pm:8080/a.json?to=mail@pm", "http://pm:8080/a.json?to=mail@pm"},
    };
    for (const auto& c : cases) {
        ServerConfig = c.config;
        EXPECT_EQ(FailureText("m", c.url, "b"),
                  "m\r\nRequest get: " + c.shown + "\r\nServer returned: b")
            << c.url;
    }
}

TEST_F(FailureTextTest, QuotesAtMostTheFirst1024BytesOfTheBody) {
    struct Case {
        const char* name;
        std::string body;
        size_t quoted;  // bytes of the body that the text shows
    };
    const std::vector<Case> cases = {
        {"short body", "<html>\r\n", 8},
        {"exactly 1024", std::string(1024, 'a'), 1024},
        {"ascii", std::string(5000, 'a'), 1024},
        // 1024 = 341 * 3 + 1: the 342nd character would be split, so it is left out whole.
        {"three-byte characters", Repeat(kThree, 600), 1023},
        {"two-byte character ending at the cut", std::string(1022, 'a') + Repeat("\xC3\xA9", 9),
         1024},
        {"four-byte character across the cut", std::string(1021, 'a') + Repeat(kFour, 3), 1021},
        // Bytes that are no UTF-8 (a page in another encoding) are not a sequence to keep.
        {"stray continuation bytes", std::string(2000, '\x80'), 1024},
        {"latin-1 text", Repeat("caf\xE9 ", 400), 1024},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FailureText("m", "u", c.body),
                  "m\r\nRequest get: u\r\nServer returned: " + c.body.substr(0, c.quoted))
            << c.name;
    }
}

TEST_F(FailureTextTest, NeitherDigestNorSessionOfARealSignInUrlShows) {
    User.Url = "http://pm";
    User.Account = "zoe";
    User.PassMd5 = "5f4dcc3b5aa765d61d8327deb882cf99";
    for (const char* style : {"get", ""}) {
        ServerConfig = Json{{"requestType", style}, {"rand", 77}, {"sessionID", "secret-sid"}};
        const std::string url = GetAPI({{"module", "user"}, {"method", "login"}});
        const std::string text = FailureText("m", url, "");
        EXPECT_EQ(text.find(SignInDigest(User.PassMd5, 77)), std::string::npos) << text;
        EXPECT_EQ(text.find("secret-sid"), std::string::npos) << text;
        EXPECT_NE(text.find("account=zoe"), std::string::npos) << text;
    }
}

// A web page of a megabyte where the discovery reply should be, as a wrong address gives.
class FailureTextReplyTest : public apitest::ApiTest {};

TEST_F(FailureTextReplyTest, LargePageInPlaceOfTheDiscoveryReplyIsQuotedByItsStart) {
    const std::string page = "<html>" + Repeat(kThree, 400000);
    testsupport::LoopbackServer server([&](const httplib::Request&) { return page; });
    User.Url = server.BaseUrl();
    HandleResult result{false, ""};
    GetConfig(result);
    EXPECT_FALSE(result.Success);
    const auto lines = apitest::Lines(result.Message);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], StringsUnit::Text(StringsUnit::TextId::rserrorcannotconnectplenko));
    // 6 + 339 * 3 = 1023 bytes: the 340th character would cross the 1,024th byte.
    EXPECT_EQ(lines[2], "Server returned: <html>" + Repeat(kThree, 339));
}

}  // namespace

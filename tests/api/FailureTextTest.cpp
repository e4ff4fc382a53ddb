#include <gtest/gtest.h>

#include "api/ApiState.h"
#include "api/Http.h"
#include "api/RequestUrls.h"

namespace plenko {
namespace {

class FailureTextTest : public ::testing::Test {
protected:
    void SetUp() override { ResetPlenkoAPIForTesting(); }
    void TearDown() override { ResetPlenkoAPIForTesting(); }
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
    };
    for (const auto& c : cases) {
        ServerConfig = c.config;
        EXPECT_EQ(FailureText("m", c.url, "b"),
                  "m\r\nRequest get: " + c.shown + "\r\nServer returned: b")
            << c.url;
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

}  // namespace
}  // namespace plenko

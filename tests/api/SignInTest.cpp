/*
 * Runs plenko::SignIn and plenko::Logout against local servers and checks everything a sign-in
 * leaves behind. SignInAs fills the global User, then SignIn fetches the discovery into the global
 * ServerConfig, sends the sign-in request and writes config.json. Failures are checked at each of
 * these stages: no server, a broken discovery, a refused digest and a file that can't be saved.
 * The tests compare the HandleResult, ServerConfig, the server's request log and the file, so a
 * step that ran when it shouldn't have shows up as well.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "api/ApiTestFixture.h"
#include "support/LoopbackServer.h"
#include "support/Standin.h"

namespace {

using apitest::Lines;
using plenko::HandleResult;
using plenko::User;
using StringsUnit::TextId;

// Shared base of the fixtures below. It adds no state of its own: its helpers work on the global
// User and on a log passed in.
class SignInTest : public apitest::ApiTest {
protected:
    // Only prepares the global User; nothing is sent until the test calls SignIn. The url has no
    // trailing slash, as the request paths expected below start with one.
    void SignInAs(const std::string& url, const std::string& password = "demo123") {
        User.Url = url;
        User.Account = "demo";
        // User holds the MD5 hex of the password, never the plain text. What travels is a second
        // digest made from this one and the server's rand.
        User.PassMd5 = plenko::Md5Hex(password);
        // With this on, a successful sign-in stores the account and digest, which the tests that
        // read config.json back depend on.
        User.RememberMe = true;
    }

    // Log entries of sign-in requests in either URL style.
    static std::vector<std::string> SignInRequests(const std::vector<std::string>& log) {
        std::vector<std::string> out;
        // The GET style is matched anywhere in the entry, the path style only at its start.
        // Discovery requests (mode=getconfig) match neither, so an empty result means that no
        // sign-in was sent.
        for (const auto& entry : log)
            if (entry.find("m=user&f=login") != std::string::npos ||
                entry.rfind("/user-login.json", 0) == 0)
                out.push_back(entry);
        return out;
    }
};

class SignInStyleTest : public SignInTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SignInStyleTest, SucceedsAndSavesTheSettings) {
    testsupport::Standin standin({"--style", GetParam()});
    SignInAs(standin.BaseUrl());
    HandleResult result;
    plenko::SignIn(result);

    ASSERT_TRUE(result.Success) << result.Message;
    EXPECT_EQ(result.Message, "");
    ASSERT_TRUE(plenko::ServerConfig.has_value());

    const auto requests = SignInRequests(standin.RequestLog());
    // Exactly one sign-in request may go out; the fatal check also protects the requests[0] reads
    // below.
    ASSERT_EQ(requests.size(), 1u);
    if (std::string(GetParam()) == "get") {
        // rfind with position 0 can only match at the start, so a result of 0 means "begins with".
        // The digest is left out of the prefix because it depends on the server's rand.
        EXPECT_EQ(requests[0].rfind("/index.php?m=user&f=login&account=demo&password=", 0), 0u);
        EXPECT_TRUE(requests[0].ends_with("&t=json")) << requests[0];
    } else {
        EXPECT_EQ(requests[0].rfind("/user-login.json?account=demo&password=", 0), 0u);
    }

    // Clears the User in memory, so the values compared below can only have come from config.json.
    plenko::ResetPlenkoAPIForTesting();
    ASSERT_TRUE(plenko::LoadUserConfig());
    EXPECT_EQ(User.Url, standin.BaseUrl());
    EXPECT_EQ(User.Account, "demo");
    EXPECT_EQ(User.PassMd5, plenko::Md5Hex("demo123"));
}

INSTANTIATE_TEST_SUITE_P(BothStyles, SignInStyleTest, ::testing::Values("get", "path"));

TEST_F(SignInTest, RefusedSignInGivesTheFailureTextAndLeavesTheFileAlone) {
    testsupport::Standin standin;
    // Kept as a string so that the file can be compared byte for byte at the end: a refused
    // sign-in must not rewrite it, not even with equivalent JSON.
    const std::string before = "{\"User\":{\"Account\":\"earlier\"},\"LastLoginTime\":1}";
    testsupport::WriteFile("config.json", before);
    SignInAs(standin.BaseUrl(), "wrong password");

    HandleResult result;
    plenko::SignIn(result);

    ASSERT_FALSE(result.Success);
    const auto lines = Lines(result.Message);
    // The failure text has a fixed layout: the reason, the request, the server's reply. The fatal
    // check keeps the indexing below in range.
    ASSERT_EQ(lines.size(), 3u) << result.Message;
    EXPECT_EQ(lines[0], StringsUnit::Text(TextId::rserrorloginfailed));
    EXPECT_EQ(lines[1].rfind("Request get: " + standin.BaseUrl() + "/index.php?m=user", 0), 0u);
    // The digest and the session never show.
    const std::string sessionId = plenko::ReadString(*plenko::ServerConfig, "sessionID", "");
    // An empty id would be found at position 0 of any message, so the next check would fail for
    // the wrong reason.
    ASSERT_FALSE(sessionId.empty());
    EXPECT_EQ(result.Message.find(sessionId), std::string::npos);
    // Holds the whole log entry; the digest itself is cut out on the next line. at(0) throws when
    // no sign-in was logged, which fails the test instead of reading past the end.
    const std::string digest = SignInRequests(standin.RequestLog()).at(0);
    // "password=" is 9 characters long and an MD5 in hex is 32, so this is exactly the digest that
    // was sent.
    const std::string sent = digest.substr(digest.find("password=") + 9, 32);
    EXPECT_EQ(result.Message.find(sent), std::string::npos);
    EXPECT_NE(lines[2].find("\"failed\""), std::string::npos) << lines[2];
    EXPECT_EQ(testsupport::ReadFile("config.json"), before);
}

// Discovery replies that are not a JSON object: nothing is signed in, nothing is kept.
class BadDiscoveryTest : public SignInTest, public ::testing::WithParamInterface<const char*> {};

// Fails the discovery twice, first with no configuration present and then with an earlier one,
// because the two cases must leave ServerConfig differently: still empty, or unchanged.
TEST_P(BadDiscoveryTest, FailsBeforeSigningIn) {
    testsupport::Standin standin;
    standin.Set("fault", GetParam());
    SignInAs(standin.BaseUrl());

    HandleResult result;
    plenko::SignIn(result);

    EXPECT_FALSE(result.Success);
    const auto lines = Lines(result.Message);
    ASSERT_EQ(lines.size(), 3u) << result.Message;
    EXPECT_EQ(lines[0], StringsUnit::Text(TextId::rserrorcannotconnectplenko));
    // The request named is the discovery, which shows that SignIn stopped there. The empty request
    // log below confirms it from the server's side.
    EXPECT_EQ(lines[1], "Request get: " + standin.BaseUrl() + "/index.php?mode=getconfig");
    EXPECT_FALSE(plenko::ServerConfig.has_value());
    EXPECT_TRUE(SignInRequests(standin.RequestLog()).empty());
    EXPECT_FALSE(std::filesystem::exists("config.json"));

    // After an earlier discovery, the failed one leaves that configuration as it was.
    const plenko::Json earlier = {{"requestType", "PATH_INFO"},
                                  {"sessionName", "plksid"},
                                  {"sessionID", "earlier"},
                                  {"rand", 11},
                                  {"extra", {1, 2}}};
    // The "extra" entry is there so that a configuration rebuilt from the known keys alone would
    // differ from the original.
    plenko::ServerConfig = earlier;
    HandleResult again;
    plenko::SignIn(again);
    EXPECT_FALSE(again.Success);
    ASSERT_TRUE(plenko::ServerConfig.has_value());
    EXPECT_EQ(plenko::ServerConfig->dump(), earlier.dump());
}

INSTANTIATE_TEST_SUITE_P(Replies, BadDiscoveryTest,
                         ::testing::Values("discovery-array", "discovery-html", "discovery-empty"));

TEST_F(SignInTest, UnreachableServerFailsWithAnEmptyReplyLine) {
    // Nothing answers on this port, so the transfer itself fails and there is no reply to quote.
    const std::string url = "http://127.0.0.1:" + std::to_string(testsupport::ClosedPort());
    SignInAs(url);
    HandleResult result;
    plenko::SignIn(result);

    EXPECT_FALSE(result.Success);
    // The reply line stays in the message with nothing after its colon, so the layout is three
    // lines here too.
    EXPECT_EQ(Lines(result.Message),
              (std::vector<std::string>{StringsUnit::Text(TextId::rserrorcannotconnectplenko),
                                        "Request get: " + url + "/index.php?mode=getconfig",
                                        "Server returned: "}));
}

TEST_F(SignInTest, RandAsTextOrNumberSignsTheSameDigest) {
    // One session for both sign-ins, so that the two requests differ by the digest alone.
    testsupport::Standin standin({"--session-id", "s1"});
    SignInAs(standin.BaseUrl());
    std::vector<std::string> sent;
    // The first value is a bare JSON number; the second carries its own quotes and so is JSON
    // text. Both must lead to the digest for 4711.
    for (const char* rand : {"4711", "\"4711\""}) {
        standin.Set("rand", rand);
        HandleResult result;
        plenko::SignIn(result);
        EXPECT_TRUE(result.Success) << rand << ": " << result.Message;
    }
    const auto requests = SignInRequests(standin.RequestLog());
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], requests[1]);
    // Two equal requests could still both be wrong, so the digest is also worked out here from the
    // password's MD5 and the number 4711.
    EXPECT_NE(requests[0].find("password=" + plenko::SignInDigest(plenko::Md5Hex("demo123"), 4711)),
              std::string::npos);
}

TEST_F(SignInTest, DiscoveryWithoutRandSendsNoSignIn) {
    testsupport::Standin standin;
    // Discovery still succeeds but brings no rand, and without it no digest can be made.
    standin.Set("rand", "");
    SignInAs(standin.BaseUrl());
    HandleResult result;
    plenko::SignIn(result);

    EXPECT_FALSE(result.Success);
    const auto lines = Lines(result.Message);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], StringsUnit::Text(TextId::rserrorloginfailed));
    // No sign-in address was ever requested, so the request and reply lines are both empty. The
    // first line is the login failure, not the connection one, because the server did answer.
    EXPECT_EQ(lines[1], "Request get: ");
    EXPECT_EQ(lines[2], "Server returned: ");
    EXPECT_TRUE(plenko::ServerConfig.has_value());  // the new discovery stays
    EXPECT_TRUE(SignInRequests(standin.RequestLog()).empty());
}

// Sign-in replies the stand-in never sends: what counts as refused is a "status" of "failed".
TEST_F(SignInTest, SignInReplyIsJudgedByItsStatusAlone) {
    struct Case {
        std::string reply;
        bool success;
    };
    // Only an object whose status is exactly "failed" is a refusal, so "Failed" and false still
    // sign in, as does {} with no status. Replies that are not a JSON object fail whatever they
    // hold.
    const std::vector<Case> cases = {
        {"{}", true},
        {"{\"status\":\"success\"}", true},
        {"{\"status\":\"Failed\"}", true},
        {"{\"status\":false}", true},
        {"{\"status\":\"failed\"}", false},
        {"[]", false},
        {"not json", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // Each case gets its own server, which answers by request: one with a "mode" parameter is
        // the discovery, any other gets the reply under test.
        testsupport::LoopbackServer server([&](const httplib::Request& req) -> std::string {
            if (req.has_param("mode"))
                return R"({"requestType":"GET","sessionName":"sid","sessionID":"s1","rand":7})";
            return c.reply;
        });
        SignInAs(server.BaseUrl());
        HandleResult result;
        plenko::SignIn(result);
        EXPECT_EQ(result.Success, c.success) << c.reply;
        if (!c.success) {
            EXPECT_EQ(Lines(result.Message).at(0), StringsUnit::Text(TextId::rserrorloginfailed));
        }
        // The file must appear exactly when the sign-in succeeds. It is removed afterwards so that
        // one case's file can't satisfy the next; removing a file that isn't there is no error.
        EXPECT_EQ(std::filesystem::exists("config.json"), c.success) << c.reply;
        std::filesystem::remove("config.json");
    }
}

TEST_F(SignInTest, SaveFailureFailsTheSignInWithItsReason) {
    testsupport::Standin standin;
    // Makes the write fail with this reason after the server has already accepted the sign-in, so
    // the failure can only come from saving.
    platform::SetWriteFaultForTesting([](const std::string&) { return "disk full"; });
    SignInAs(standin.BaseUrl());
    HandleResult result;
    plenko::SignIn(result);

    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.Message, StringsUnit::Format(TextId::rserrorsavesettings, "disk full"));
    // Not a repeat of the line above: if Format dropped its argument, both sides there would still
    // be equal.
    EXPECT_NE(result.Message.find("disk full"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("config.json"));
}

TEST_F(SignInTest, UnprotectableDigestFailsTheSignInWithItsReason) {
    testsupport::Standin standin;
    const std::string before = "{\"User\":{\"Account\":\"earlier\"},\"LastLoginTime\":1}";
    testsupport::WriteFile("config.json", before);
    // This content is 12 bytes long and can't serve as the key, so the digest can't be protected
    // for storage.
    testsupport::WriteFile("secret.key", "not 32 bytes");
    SignInAs(standin.BaseUrl());
    HandleResult result;
    plenko::SignIn(result);

    EXPECT_FALSE(result.Success);
    const std::string prefix = StringsUnit::Format(TextId::rserrorsavesettings, "");
    EXPECT_EQ(result.Message.rfind(prefix, 0), 0u) << result.Message;
    // The message must name the key file by its full path, so that the user can find it.
    EXPECT_NE(result.Message.find(dir.File("secret.key")), std::string::npos) << result.Message;
    EXPECT_EQ(testsupport::ReadFile("config.json"), before);
}

// Remembering off clears the earlier account and digest from the file; only a start with
// nothing remembered follows.
TEST_F(SignInTest, SignInWithoutRememberingRewritesTheFile) {
    testsupport::Standin standin;
    SignInAs(standin.BaseUrl());
    HandleResult remembered;
    plenko::SignIn(remembered);
    ASSERT_TRUE(remembered.Success) << remembered.Message;
    // Proves that a digest was stored first; otherwise finding it empty later would show nothing.
    ASSERT_NE(plenko::Json::parse(testsupport::ReadFile("config.json"))["User"]["PassMd5"], "");

    // Only this flag changes. The account and digest stay in memory, so the second sign-in still
    // succeeds while the file is emptied.
    User.RememberMe = false;
    HandleResult forgotten;
    plenko::SignIn(forgotten);
    ASSERT_TRUE(forgotten.Success) << forgotten.Message;
    const plenko::Json file = plenko::Json::parse(testsupport::ReadFile("config.json"));
    EXPECT_EQ(file["User"]["Account"], "");
    EXPECT_EQ(file["User"]["Url"], "");
    EXPECT_EQ(file["User"]["PassMd5"], "");
    EXPECT_EQ(file["LastLoginTime"], 0);

    plenko::ResetPlenkoAPIForTesting();
    EXPECT_FALSE(plenko::LoadUserConfig());
    EXPECT_EQ(User.Account, "");
    EXPECT_EQ(User.PassMd5, "");
}

TEST_F(SignInTest, LogoutAlwaysSucceeds) {
    testsupport::Standin standin;
    SignInAs(standin.BaseUrl());
    HandleResult signIn;
    plenko::SignIn(signIn);
    ASSERT_TRUE(signIn.Success) << signIn.Message;

    HandleResult result;
    plenko::Logout(result);
    EXPECT_TRUE(result.Success);
    // The last log entry must be the logout. The prefix ends in "&" because more parameters
    // follow, and their values vary.
    EXPECT_EQ(standin.RequestLog().back().rfind("/index.php?m=user&f=logout&t=json&", 0), 0u);

    User.Url = "http://127.0.0.1:" + std::to_string(testsupport::ClosedPort());
    // Starts from a failed result with a text: Logout must set Success itself even when the server
    // is gone, and leave Message untouched.
    HandleResult unreachable{false, "kept"};
    plenko::Logout(unreachable);
    EXPECT_TRUE(unreachable.Success);
    EXPECT_EQ(unreachable.Message, "kept");
}

// Only a server that could not be reached is worth trying again by itself: whatever it answered
// (a refusal, an empty or broken reply) stays as it is until the user acts.
struct ReachCase {
    // Becomes the test's name suffix, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    const char* fault;  // of the stand-in; null: no server on the port
    const char* password;
    bool success;
    bool unreachable;
};

class ReachTest : public SignInTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(ReachTest, UnreachableOnlyWithoutAReply) {
    const ReachCase& c = GetParam();
    // Held by pointer so that a server starts only in the cases that need one, yet lives until the
    // end of the test.
    std::unique_ptr<testsupport::Standin> standin;
    std::string url = "http://127.0.0.1:" + std::to_string(testsupport::ClosedPort());
    if (c.fault) {
        standin = std::make_unique<testsupport::Standin>();
        // An empty fault means a healthy server, so the outcome then depends on the password
        // alone.
        if (*c.fault) standin->Set("fault", c.fault);
        url = standin->BaseUrl();
    }
    SignInAs(url, c.password);
    HandleResult result;
    result.Unreachable = !c.unreachable;  // a stale flag must not survive
    plenko::SignIn(result);
    EXPECT_EQ(result.Success, c.success) << result.Message;
    EXPECT_EQ(result.Unreachable, c.unreachable);
}

// Only closedPort expects unreachable. The refusals and the broken discoveries fail as well, but a
// server answered them.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReachTest,
    ::testing::Values(ReachCase{"closedPort", nullptr, "demo123", false, true},
                      ReachCase{"signedIn", "", "demo123", true, false},
                      ReachCase{"wrongPassword", "", "wrong", false, false},
                      ReachCase{"refused", "login-refused", "demo123", false, false},
                      ReachCase{"emptyDiscovery", "discovery-empty", "demo123", false, false},
                      ReachCase{"htmlDiscovery", "discovery-html", "demo123", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The discovery and sign-in replies as simdjson reads them: the same outcome as nlohmann's tree
// wherever nlohmann read the reply, and numbers it refused no longer fail one.
#include <gtest/gtest.h>

#include <limits>

#include "api/ApiTestFixture.h"
#include "api/ReplyJson.h"
#include "api/SignInReplies.h"

namespace {

using plenko::AcceptDiscoveryReply;
using plenko::ApiError;
using plenko::GetAPI;
using plenko::Json;
using plenko::Md5Hex;
using plenko::ServerConfig;
using plenko::SignInReplyAccepted;
using plenko::User;

class ReplyJsonTest : public apitest::ApiTest {};

// Parses each body twice, once through AcceptDiscoveryReply and once through nlohmann, and demands
// the same tree. For the repeated names in the third body that means "s" comes first and holds
// "again", while "rand" holds the string "2".
TEST_F(ReplyJsonTest, DiscoveryReplyIsKeptAsNlohmannReadsIt) {
    const std::vector<std::string> bodies = {
        R"({"requestType":"GET","sessionName":"plksid","sessionID":"s1","rand":7})",
        // Member order, types and nesting as sent.
        R"({"z":1,"a":-2,"m":18446744073709551615,"f":2.5,"n":-0.0,"b":false,"x":null,)"
        R"("list":[1,"two",[3],{"four":4}],"deep":{"er":{"est":[]}}})",
        // Escapes, and a repeated name: the first place, the last value.
        R"({"s":"\u65b0\n\"\\\/","rand":1,"s":"again","rand":"2"})",
        R"({})",
        // A byte order mark, which nlohmann skips.
        "\xEF\xBB\xBF{\"rand\":3}",
        " \t\r\n{\"rand\":4} \n",
    };
    for (const std::string& body : bodies) {
        // Emptied before every body, so a value found afterwards can only have come from this
        // call.
        ServerConfig.reset();
        ASSERT_TRUE(AcceptDiscoveryReply(body)) << body;
        const Json expected = Json::parse(body);
        ASSERT_TRUE(ServerConfig.has_value());
        EXPECT_EQ(*ServerConfig, expected) << body;
        // Equality lets 1 match 1.0 and -0.0 match 0.0; the dumped text tells them apart.
        EXPECT_EQ(ServerConfig->dump(), expected.dump()) << body;
    }
    ServerConfig.reset();
    ASSERT_TRUE(AcceptDiscoveryReply(bodies[0]));
    // Signed 7 and unsigned 7 compare equal and dump alike, so the number kind needs its own
    // check.
    EXPECT_TRUE((*ServerConfig)["rand"].is_number_unsigned());
}

TEST_F(ReplyJsonTest, WhatNlohmannRefusedStaysRefused) {
    const Json earlier = {{"requestType", "GET"}, {"rand", 1}};
    for (const std::string body :
         {"", "[]", "\"text\"", "7", "<html></html>", R"({"a":1,"b":[1,2,}})", R"({"a":01})",
          "{\"a\":\"\\ud800\"}", "{\"a\":\"\xC3\"}", R"({} {})", "{\"a\":1}\n\x01"}) {
        // Set again for each body: a refused reply has to leave the previously accepted one in
        // place.
        ServerConfig = earlier;
        EXPECT_FALSE(AcceptDiscoveryReply(body)) << body;
        EXPECT_EQ(ServerConfig, earlier) << body;
        EXPECT_FALSE(SignInReplyAccepted(body)) << body;
    }
}

TEST_F(ReplyJsonTest, NumbersTooLargeForTheParserDoNotFailAReply) {
    const std::string big = "123456789012345678901234567890";
    const std::string discovery =
        R"({"requestType":"GET","sessionName":"sid","sessionID":"s1","rand":7,"t":)" + big +
        R"(,"limits":[1e400,-1e400]})";
    ASSERT_TRUE(AcceptDiscoveryReply(discovery));
    EXPECT_EQ((*ServerConfig)["rand"], 7);
    EXPECT_EQ((*ServerConfig)["t"], Json::parse(big));
    // -1e400 is outside the range of a double and ends up as the lowest finite one, not as minus
    // infinity.
    EXPECT_EQ((*ServerConfig)["limits"][1], -std::numeric_limits<double>::max());
    User.Url = "http://plenko.example";
    User.PassMd5 = Md5Hex("demo123");
    // GetAPI throws for a sign-in without a usable "rand", so a password in the URL shows that 7
    // survived next to the oversized numbers.
    EXPECT_NE(GetAPI({{"module", "user"}, {"method", "login"}}).find("&password="),
              std::string::npos);

    // A "rand" beyond 64 bits reads as a double and signs nothing, as before.
    ASSERT_TRUE(AcceptDiscoveryReply(R"({"rand":)" + big + "}"));
    EXPECT_THROW(GetAPI({{"module", "user"}, {"method", "login"}}), ApiError);

    EXPECT_TRUE(SignInReplyAccepted(R"({"status":"success","user":{"id":)" + big + "}}"));
    // Tolerating 1e400 must not hide the status: "failed" still refuses the sign-in.
    EXPECT_FALSE(SignInReplyAccepted(R"({"status":"failed","t":1e400})"));
}

// Only a top-level "status" counts, and of repeated ones the last. A final 0 therefore replaces an
// earlier "failed" and is accepted, and a "failed" nested under "data" is not looked at.
TEST_F(ReplyJsonTest, SignInStatusIsTheLastOneSent) {
    EXPECT_FALSE(SignInReplyAccepted(R"({"status":"success","status":"failed"})"));
    EXPECT_TRUE(SignInReplyAccepted(R"({"status":"failed","status":"success"})"));
    EXPECT_TRUE(SignInReplyAccepted(R"({"status":"failed","status":0})"));
    EXPECT_TRUE(SignInReplyAccepted(R"({"data":{"status":"failed"}})"));
}

}  // namespace

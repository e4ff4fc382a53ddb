// The stand-in's switch that drops the session, as a restarted or long-idle server does.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include <httplib.h>

#include "support/Standin.h"

using nlohmann::json;
using testsupport::Standin;

namespace {

// md5(md5("demo123") + "4242"), worked out independently of the server.
constexpr char kDigest4242[] = "6482e5291fd93fe08d300c7f130dc7c1";

std::string Body(const Standin& standin, const std::string& target) {
    httplib::Client client(standin.BaseUrl());
    client.set_url_encode(false);
    auto result = client.Get(target.c_str());
    if (!result) throw std::runtime_error("no reply to " + target);
    return result->body;
}

bool IsJson(const std::string& body) {
    return !json::parse(body, nullptr, false).is_discarded();
}

std::string Login(const std::string& session) {
    return std::string("/index.php?m=user&f=login&account=demo&password=") + kDigest4242 +
           "&sid=" + session + "&t=json";
}

std::string TodoList(const std::string& session) {
    return "/index.php?m=my&f=todo&type=today&t=json&sid=" + session;
}

TEST(StandinForgetSessions, OldSessionGetsTheSignInPageAndANewOneSignsIn) {
    Standin standin({"--style", "GET", "--session-id", "s1", "--rand", "4242"});
    ASSERT_EQ(json::parse(Body(standin, Login("s1"))).value("status", ""), "success");
    ASSERT_TRUE(IsJson(Body(standin, TodoList("s1"))));

    const json forgot = standin.Control("forget-sessions");
    const std::string fresh = forgot.value("sessionID", "");
    ASSERT_FALSE(fresh.empty());
    EXPECT_NE(fresh, "s1");

    // Every call with the dropped session, JSON asked or not, sign-in and sign-out included.
    for (const std::string& target :
         {TodoList("s1"), Login("s1"), std::string("/index.php?m=user&f=logout&t=json&sid=s1"),
          std::string("/my-todo-today.json?sid=s1")}) {
        const std::string body = Body(standin, target);
        EXPECT_FALSE(IsJson(body)) << target;
        EXPECT_NE(body.find("<form"), std::string::npos) << target;
    }

    // Discovery hands out the new session, which is not signed in until it signs in.
    const json discovery = json::parse(Body(standin, "/index.php?mode=getconfig"));
    EXPECT_EQ(discovery.value("sessionID", ""), fresh);
    EXPECT_EQ(json::parse(Body(standin, TodoList(fresh))).value("reason", ""), "need login");
    ASSERT_EQ(json::parse(Body(standin, Login(fresh))).value("status", ""), "success");
    EXPECT_TRUE(json::parse(Body(standin, TodoList(fresh))).contains("data"));

    // Forgetting again drops the new one too; naming a session again revives it.
    const std::string third = standin.Control("forget-sessions").value("sessionID", "");
    EXPECT_NE(third, fresh);
    EXPECT_FALSE(IsJson(Body(standin, TodoList(fresh))));
    standin.Set("sessionID", "s1");
    EXPECT_EQ(json::parse(Body(standin, TodoList("s1"))).value("reason", ""), "need login");
}

}  // namespace

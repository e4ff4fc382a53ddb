// The stand-in as a command: its usage, a port that is taken, and two clients side by side,
// as two copies of the program use one stand-in.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include <httplib.h>

#include "support/Standin.h"
#include "support/TempDir.h"

using nlohmann::json;
using testsupport::Standin;

namespace {

// A status of -1 means the command did not exit normally, so it matches neither success nor a
// refusal.
struct Finished {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the stand-in with args (shell words, already quoted), ended after limitSeconds at most.
Finished RunStandin(const std::string& args, int limitSeconds = 10) {
    testsupport::TempDir dir(false);
    const std::string out = dir.File("out");
    const std::string err = dir.File("err");
    // The paths are quoted against spaces, but args goes in bare so that the shell splits it:
    // "--port 0 --help" arrives as three words. Input comes from /dev/null, so the command cannot
    // wait on a terminal.
    const std::string command = "timeout " + std::to_string(limitSeconds) + " '" +
                                PLENKO_STANDIN_PATH + "' " + args + " >'" + out + "' 2>'" + err +
                                "' </dev/null";
    // The result is a wait status, to be unpacked before use. A run cut off by timeout normally
    // exits with 124, which the callers see as a wrong status.
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, testsupport::ReadFile(out),
            testsupport::ReadFile(err)};
}

TEST(StandinCommandLine, HelpPrintsTheUsageAndSucceeds) {
    for (const char* flag : {"--help", "-h", "--port 0 --help"}) {
        const Finished run = RunStandin(flag);
        EXPECT_EQ(run.status, 0) << flag << ": " << run.err;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(run.out.rfind("usage: plenko-standin", 0), 0u) << flag << ": " << run.out;
        EXPECT_NE(run.out.find("--port N"), std::string::npos) << run.out;
        EXPECT_EQ(run.err, "") << flag;
    }
}

TEST(StandinCommandLine, TakenPortIsRefusedClearly) {
    // Holds its port until the test ends, so the second one meets it taken.
    const Standin first;
    const Finished second = RunStandin("--quiet --port " + std::to_string(first.Port()));
    EXPECT_EQ(second.status, 1) << "a second stand-in ran on the same port: " << second.out;
    EXPECT_NE(second.err.find("127.0.0.1:" + std::to_string(first.Port())), std::string::npos)
        << second.err;
    EXPECT_NE(second.err.find("the port is taken"), std::string::npos) << second.err;
}

// md5(md5("demo123") + "4242"), worked out independently of the server.
constexpr char kDigest4242[] = "6482e5291fd93fe08d300c7f130dc7c1";

// No reply gives a null value and a body that is not JSON gives a discarded one, neither by an
// exception. On both, contains() answers false, while value() throws and so fails the test. The
// target is sent as written, without further encoding.
json GetJson(const Standin& standin, const std::string& target) {
    httplib::Client client(standin.BaseUrl());
    client.set_read_timeout(30);
    client.set_url_encode(false);
    auto result = client.Get(target.c_str());
    if (!result) return json();
    return json::parse(result->body, nullptr, false);
}

// Each client's discovery gives it a session of its own: one signing out leaves the other in.
TEST(StandinCommandLine, EachClientSignsInAndOutOnItsOwn) {
    // The fixed number 4242 is the one mixed into kDigest4242, so the same digest signs in both
    // sessions.
    const Standin standin({"--rand", "4242"});
    const auto discover = [&] {
        return GetJson(standin, "/index.php?mode=getconfig").value("sessionID", std::string());
    };
    const auto call = [&](const std::string& what, const std::string& session) {
        return GetJson(standin, "/index.php?" + what + "&t=json&sid=" + session);
    };
    const std::string first = discover();
    const std::string second = discover();
    // The rest proves something only with two distinct sessions, so the test stops here without
    // them.
    ASSERT_FALSE(first.empty());
    ASSERT_NE(first, second);
    for (const std::string& session : {first, second}) {
        ASSERT_EQ(call(std::string("m=user&f=login&account=demo&password=") + kDigest4242, session)
                      .value("status", ""),
                  "success");
    }
    const std::string todos = "m=my&f=todo&type=today";
    // Both sessions must reach the list before the sign-out; otherwise the "need login" below
    // could come from a sign-in that never took effect.
    ASSERT_TRUE(call(todos, first).contains("data"));
    ASSERT_TRUE(call(todos, second).contains("data"));

    ASSERT_EQ(call("m=user&f=logout", first).value("status", ""), "success");
    EXPECT_EQ(call(todos, first).value("reason", ""), "need login");
    EXPECT_TRUE(call(todos, second).contains("data")) << "the other client was signed out too";
}

}  // namespace

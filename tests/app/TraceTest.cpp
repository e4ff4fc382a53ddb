// The diagnostic trace: switched on by --verbose or PLENKO_LOG=1, one time-stamped line per
// message on stderr, and never a secret in it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "api/ApiState.h"
#include "api/RequestUrls.h"
#include "app/AppProcess.h"
#include "support/Standin.h"

namespace {

using namespace apptest;

const std::regex kTraceLine(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} plenko-notifier: .+$)");

std::vector<std::string> TraceLines(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.find(" plenko-notifier: ") != std::string::npos) lines.push_back(line);
    return lines;
}

struct SwitchCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    bool traced;
};

void PrintTo(const SwitchCase& c, std::ostream* out) {
    *out << c.name;
}

class TraceSwitchTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(TraceSwitchTest, TracesOnlyWhenAsked) {
    Sandbox sandbox;
    AppProcess program(sandbox, {GetParam().args, GetParam().env, {}});
    ASSERT_TRUE(WaitForSockets(sandbox, 1)) << program.Stderr();
    program.Signal(SIGTERM);
    ASSERT_EQ(program.WaitForExit(20s), 0) << program.Stderr();

    const std::vector<std::string> lines = TraceLines(program.Stderr());
    if (!GetParam().traced) {
        EXPECT_TRUE(lines.empty()) << program.Stderr();
        return;
    }
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, kTraceLine)) << line;
    EXPECT_NE(lines.front().find("settings file | " + sandbox.XdgSettingsFile().string()),
              std::string::npos)
        << lines.front();
    // The way out is traced too: the signal, then the exit path.
    EXPECT_NE(program.Stderr().find("plenko-notifier: signal | 15"), std::string::npos);
    EXPECT_NE(program.Stderr().find("plenko-notifier: ExitApp"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Switches, TraceSwitchTest,
                         ::testing::Values(SwitchCase{"verbose", {"--verbose"}, {}, true},
                                           SwitchCase{"environment", {}, {"PLENKO_LOG=1"}, true},
                                           SwitchCase{"off", {}, {}, false},
                                           SwitchCase{
                                               "environmentZero", {}, {"PLENKO_LOG=0"}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

std::string OneTimeDigestOf(const std::vector<std::string>& log) {
    static const std::regex digest("[?&]password=([0-9a-fA-F]{32})");
    for (const std::string& line : log) {
        std::smatch match;
        if (std::regex_search(line, match, digest)) return match[1];
    }
    return {};
}

// A sign-in and a list load that fails (an empty reply), traced request by request: every URL
// shows, but the password, its digests, the session value and the password in the address
// (a server behind a protected proxy) never do.
TEST(TraceTest, SignInAndFailedListLoadShowNoSecret) {
    const std::string session = "sessionvalue4711secret";
    Sandbox sandbox;
    testsupport::Standin server({"--style", "GET", "--session-id", session});
    server.Set("fault", "list-empty-body");
    const std::string typed = "http://alice:S3cret@" + server.BaseUrl().substr(7);
    const std::string shown = "http://alice:******@" + server.BaseUrl().substr(7);
    testsupport::WriteFile(sandbox.Work() / "config.json", RememberedSignIn(typed));

    AppProcess program(sandbox, {{"--verbose"}, {}, {}});
    ASSERT_TRUE(WaitUntil(
        [&] {
            return program.Stderr().find("END: LoadDataList | cannot connect") != std::string::npos;
        },
        30s))
        << program.Stderr();
    program.Signal(SIGTERM);
    ASSERT_EQ(program.WaitForExit(20s), 0) << program.Stderr();

    const std::string err = program.Stderr();
    const std::string oneTime = OneTimeDigestOf(server.RequestLog());
    ASSERT_FALSE(oneTime.empty()) << "no sign-in reached the server";
    const plenko::Json saved =
        plenko::Json::parse(testsupport::ReadFile(sandbox.Work() / "config.json"));
    const std::string stored = saved["User"]["PassMd5"];
    for (const std::string& secret : {std::string("demo123"), plenko::Md5Hex("demo123"), oneTime,
                                      session, stored, std::string("S3cret")}) {
        ASSERT_FALSE(secret.empty());
        EXPECT_EQ(err.find(secret), std::string::npos) << "'" << secret << "' shows in\n" << err;
    }

    // What the trace is for: each request, masked, and how the load ended.
    const std::vector<std::string> lines = TraceLines(err);
    const auto has = [&](const std::string& a, const std::string& b) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(a) != std::string::npos && line.find(b) != std::string::npos;
        });
    };
    EXPECT_TRUE(has("HttpGet | " + shown, "password=******")) << err;
    // The list request carries the session only: its mask is the session's.
    EXPECT_TRUE(has("HttpGet | " + shown + "/", "m=my&f=todo")) << err;
    EXPECT_TRUE(has("m=my&f=todo", "=******")) << err;
    EXPECT_TRUE(has("END: Login", "ok")) << err;
    EXPECT_TRUE(has("HttpGet done", "0 bytes")) << err;
    for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, kTraceLine)) << line;
    // The settings file keeps the address as it was typed.
    EXPECT_EQ(saved["User"]["Url"], typed);
}

}  // namespace

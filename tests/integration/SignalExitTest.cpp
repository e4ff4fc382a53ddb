// A shutdown, a kill or a closed terminal (SIGTERM, SIGINT, SIGHUP) sent to the real program
// while it is signed in: it must leave by its own exit path, signed out and with its settings
// saved, not die where it stands.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "api/ApiState.h"
#include "api/RequestUrls.h"
#include "integration/Program.h"
#include "support/Standin.h"
#include "support/TempDir.h"

namespace {

using integrationtest::Clock;
using integrationtest::Contains;
using integrationtest::Program;
using testsupport::Standin;
using testsupport::TempDir;
using testsupport::WaitUntil;

struct SignalCase {
    const char* name;
    int number;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.name;
}

class SignalExitTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalExitTest, SignsOutSavesAndExitsCleanly) {
    TempDir dir;
    Standin server({"--style", "GET"});
    const std::string settings = dir.File("config.json");
    testsupport::WriteFile(settings, R"({"User":{"Account":"demo","Url":")" + server.BaseUrl() +
                                         R"(","PassMd5":")" + plenko::Md5Hex("demo123") +
                                         R"(","Role":"","AutoSignIn":true,"Lang":"en"},)"
                                         R"("LastLoginTime":46000.5,"CloseOption":1})");
    Program program(dir.Path().string());
    ASSERT_TRUE(program.Started());

    // Signed in by itself and showing its first list: the sign-in's own save is done.
    ASSERT_TRUE(WaitUntil([&] { return Contains(server.RequestLog(), "m=my&f=todo"); },
                          std::chrono::seconds(30)));

    // Stand in for a choice made since the sign-in: the file now differs from what the program
    // holds, so only a save on the way out brings it back.
    plenko::Json stale = plenko::Json::parse(testsupport::ReadFile(settings));
    ASSERT_EQ(stale["User"]["Lang"], "en");
    stale["User"]["Lang"] = "zh_tw";
    stale["LastLoginTime"] = 1;
    testsupport::WriteFile(settings, stale.dump());
    server.ClearLog();

    const auto sent = Clock::now();
    program.Send(GetParam().number);
    const std::optional<int> status = program.WaitForEnd(std::chrono::seconds(15));
    ASSERT_TRUE(status.has_value()) << "still running after the signal";
    EXPECT_LT(Clock::now() - sent, std::chrono::seconds(10));
    ASSERT_TRUE(WIFEXITED(*status))
        << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
    EXPECT_EQ(WEXITSTATUS(*status), 0);

    EXPECT_TRUE(Contains(server.RequestLog(), "m=user&f=logout"))
        << "no sign-out reached the server";
    const plenko::Json saved = plenko::Json::parse(testsupport::ReadFile(settings));
    EXPECT_EQ(saved["User"]["Lang"], "en");
    EXPECT_GT(saved["LastLoginTime"].get<double>(), 40000.0);
    EXPECT_EQ(saved["User"]["Account"], "demo");
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalExitTest,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM},
                                           SignalCase{"SIGINT", SIGINT},
                                           SignalCase{"SIGHUP", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

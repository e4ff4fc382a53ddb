// A shutdown, a kill or a closed terminal (SIGTERM, SIGINT, SIGHUP) sent to the real program
// while it is signed in: it must leave by its own exit path, signed out and with its settings
// saved, not die where it stands.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "api/ApiState.h"
#include "api/RequestUrls.h"
#include "support/Standin.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::Standin;
using testsupport::TempDir;

// The program on the offscreen platform, in the current folder (the test's own), with the
// dispositions of the three signals at their defaults whatever the test runner inherited.
class Program {
public:
    explicit Program(const std::string& home) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("QT_QPA_PLATFORM=", 0) == 0 || entry.rfind("XDG_DATA_HOME=", 0) == 0)
                continue;
            env.push_back(entry);
        }
        env.push_back("QT_QPA_PLATFORM=offscreen");
        env.push_back("XDG_DATA_HOME=" + home);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t signals;
        sigemptyset(&signals);
        for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, s);
        posix_spawnattr_setsigdefault(&attributes, &signals);
        sigemptyset(&signals);
        posix_spawnattr_setsigmask(&attributes, &signals);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        std::string path = PLENKO_NOTIFIER_PATH;
        char* argv[] = {path.data(), nullptr};
        if (posix_spawn(&pid_, path.c_str(), nullptr, &attributes, argv, envp.data()) != 0)
            pid_ = -1;
        posix_spawnattr_destroy(&attributes);
    }
    ~Program() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }

    bool Started() const { return pid_ > 0; }
    void Send(int signalNumber) const { kill(pid_, signalNumber); }

    // The wait status once the program has ended within `limit`, else nothing.
    std::optional<int> WaitForEnd(std::chrono::seconds limit) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

private:
    pid_t pid_ = -1;
};

bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

bool Contains(const std::vector<std::string>& log, const std::string& part) {
    return std::any_of(log.begin(), log.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    });
}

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
    ASSERT_TRUE(WaitFor([&] { return Contains(server.RequestLog(), "m=my&f=todo"); },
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

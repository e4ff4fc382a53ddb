// Starts the real program with a remembered sign-in and automatic sign-in, against the
// stand-in, and watches what reaches the server and the settings file.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "api/ApiState.h"
#include "api/RequestUrls.h"
#include "support/Standin.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

using testsupport::Standin;
using testsupport::TempDir;

// The program as a child process on the offscreen platform, its settings key in `home`.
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
        std::string path = PLENKO_NOTIFIER_PATH;
        char* argv[] = {path.data(), nullptr};
        if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0) pid_ = -1;
    }
    ~Program() { Stop(); }

    bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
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

TEST(EndToEndTest, RememberedSignInLoadsEveryTabAndStoresTheDigestProtected) {
    TempDir dir;
    Standin server({"--style", "GET"});
    const std::string plainDigest = plenko::Md5Hex("demo123");
    testsupport::WriteFile(dir.File("config.json"),
                           R"({"User":{"Account":"demo","Url":")" + server.BaseUrl() +
                               R"(","PassMd5":")" + plainDigest +
                               R"(","Role":"","AutoSignIn":true,"Lang":"en"},)"
                               R"("LastLoginTime":46000.5,"CloseOption":1})");
    Program program(dir.Path().string());
    ASSERT_TRUE(program.Running());

    // Signed in by itself, then the current tab at once and the other three on the next ticks.
    ASSERT_TRUE(
        WaitFor([&] { return Contains(server.RequestLog(), "m=user&f=login&account=demo"); },
                std::chrono::seconds(20)));
    const std::vector<std::string> lists = {"m=my&f=todo&type=today", "m=my&f=task&type=assignedTo",
                                            "m=my&f=bug&type=assignedTo",
                                            "m=my&f=story&type=assignedTo"};
    EXPECT_TRUE(WaitFor(
        [&] {
            const auto log = server.RequestLog();
            return std::all_of(lists.begin(), lists.end(),
                               [&](const std::string& list) { return Contains(log, list); });
        },
        std::chrono::seconds(30)));
    EXPECT_TRUE(program.Running());

    // The sign-in's save rewrote the file: the digest no longer in the clear, the rest kept.
    const std::string saved = testsupport::ReadFile(dir.File("config.json"));
    const auto json = plenko::Json::parse(saved);
    EXPECT_EQ(json["User"]["Account"], "demo");
    EXPECT_EQ(json["User"]["Lang"], "en");
    EXPECT_EQ(json["CloseOption"], 1);
    EXPECT_EQ(saved.find(plainDigest), std::string::npos);
    EXPECT_FALSE(json["User"]["PassMd5"].get<std::string>().empty());
}

TEST(EndToEndTest, WithoutSavedSettingsNothingIsSent) {
    TempDir dir;
    Standin server;
    Program program(dir.Path().string());
    ASSERT_TRUE(program.Running());
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_TRUE(program.Running());
    EXPECT_TRUE(server.RequestLog().empty());
}

}  // namespace

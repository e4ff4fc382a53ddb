// Starts the real program with a remembered sign-in and automatic sign-in, against the
// stand-in, and watches what reaches the server and the settings file.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "api/ApiState.h"
#include "api/RequestUrls.h"
#include "integration/Program.h"
#include "support/Standin.h"
#include "support/TempDir.h"

namespace {

using integrationtest::Contains;
using integrationtest::Program;
using testsupport::Standin;
using testsupport::TempDir;
using testsupport::WaitUntil;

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
        WaitUntil([&] { return Contains(server.RequestLog(), "m=user&f=login&account=demo"); },
                  std::chrono::seconds(20)));
    const std::vector<std::string> lists = {"m=my&f=todo&type=today", "m=my&f=task&type=assignedTo",
                                            "m=my&f=bug&type=assignedTo",
                                            "m=my&f=story&type=assignedTo"};
    EXPECT_TRUE(WaitUntil(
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

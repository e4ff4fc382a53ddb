// A server with its own CA, trusted through the settings' "/Tls/CaFile" or --ca-file: which one
// counts, and that the settings file keeps the member as the user wrote it.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "api/ApiState.h"
#include "app/AppProcess.h"
#include "support/Certificates.h"
#include "support/Standin.h"

namespace {

using namespace apptest;
namespace fs = std::filesystem;

struct Case {
    const char* name;
    const char* member;  // "/Tls/CaFile", relative to the settings folder
    const char* option;  // --ca-file, "" for none
    bool signsIn;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class CaFileChoiceTest : public ::testing::TestWithParam<Case> {};

TEST_P(CaFileChoiceTest, CommandLineWinsOverTheSettingsMember) {
    const Case& c = GetParam();
    Sandbox sandbox;
    const fs::path settings = sandbox.Root() / "settings";
    fs::create_directories(settings);
    const std::string folder = settings.string();
    const auto ca = testsupport::MakeCertificateAuthority(folder, "right-ca");
    testsupport::MakeCertificateAuthority(folder, "wrong-ca");
    const auto server = testsupport::MakeSignedCertificate(folder, "server", ca);
    testsupport::Standin standin({"--cert", server.certFile, "--key", server.keyFile});

    plenko::Json file = plenko::Json::parse(RememberedSignIn(standin.BaseUrl()));
    file["Tls"] = {{"CaFile", c.member}};
    file["Links"] = {{"Website", "https://plenko.example.com"}};
    testsupport::WriteFile(settings / "config.json", file.dump(2));

    std::vector<std::string> args = {"--verbose", "--settings-dir", folder};
    if (*c.option) args.insert(args.end(), {"--ca-file", (settings / c.option).string()});
    AppProcess program(sandbox, {args, {}, {}});
    const std::string outcome = c.signsIn ? "END: Login | ok" : "END: GetConfig | failed";
    ASSERT_TRUE(WaitUntil([&] { return program.Stderr().find(outcome) != std::string::npos; }, 30s))
        << program.Stderr();
    program.Signal(SIGTERM);
    ASSERT_EQ(program.WaitForExit(20s), 0) << program.Stderr();

    // Saved after the sign-in or not, the member stays as written and in its place.
    const plenko::Json saved = plenko::Json::parse(testsupport::ReadFile(settings / "config.json"));
    EXPECT_EQ(saved["Tls"], file["Tls"]);
    std::vector<std::string> before, after;
    for (const auto& item : file.items()) before.push_back(item.key());
    for (const auto& item : saved.items()) after.push_back(item.key());
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, CaFileChoiceTest,
    ::testing::Values(Case{"member", "right-ca.pem", "", true},
                      Case{"optionOverWrongMember", "wrong-ca.pem", "right-ca.pem", true},
                      Case{"optionOverRightMember", "right-ca.pem", "wrong-ca.pem", false},
                      Case{"noTrustedCa", "", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A member naming a file that cannot serve is said at start; the system's roots still count.
TEST(CaFileMemberTest, UnusableFileIsSaidAtStart) {
    Sandbox sandbox;
    plenko::Json file = plenko::Json::parse(RememberedSignIn("https://127.0.0.1:1"));
    file["Tls"] = {{"CaFile", "missing.pem"}};
    testsupport::WriteFile(sandbox.Work() / "config.json", file.dump());
    AppProcess program(sandbox, {{"--settings-dir", sandbox.Work().string()}, {}, {}});
    ASSERT_TRUE(WaitUntil(
        [&] { return program.Stderr().find("missing.pem: No such file") != std::string::npos; },
        30s))
        << program.Stderr();
    EXPECT_NE(program.Stderr().find("cannot use the CA file"), std::string::npos)
        << program.Stderr();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.WaitForExit(20s), 0) << program.Stderr();
}

}  // namespace

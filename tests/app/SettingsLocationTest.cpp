// Where the program keeps its settings: the folder named on the command line, else a
// config.json in the folder it was started from, else its folder under XDG_CONFIG_HOME.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "AppProcess.h"
#include "api/ApiState.h"
#include "api/RequestUrls.h"
#include "support/Standin.h"

namespace {

using namespace apptest;
namespace fs = std::filesystem;

// A file of an older version or of a portable copy: a member the program does not know, which
// a save keeps.
const std::string kOlderFile = R"({"Kept":"here"})";

unsigned ModeOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// Starts the program, lets it come up and ends it as a shutdown does: on its way out it saves
// its settings (nobody signed in: the cleared form), which shows which file it chose.
void RunAndClose(const Sandbox& sandbox, const std::vector<std::string>& args) {
    AppProcess program(sandbox, {args, {}, {}});
    ASSERT_TRUE(WaitForSockets(sandbox, 1)) << program.Stderr();
    program.Signal(SIGTERM);
    ASSERT_EQ(program.WaitForExit(20s), 0) << program.Stderr();
}

bool WrittenByTheProgram(const fs::path& file) {
    if (!fs::exists(file)) return false;
    const plenko::Json saved = plenko::Json::parse(testsupport::ReadFile(file), nullptr, false);
    return saved.is_object() && saved.contains("User") && saved.contains("CloseOption");
}

TEST(SettingsLocationTest, SettingsDirWinsOverTheCurrentFolder) {
    Sandbox sandbox;
    testsupport::WriteFile(sandbox.Work() / "config.json", kOlderFile);
    // Relative to the folder the program starts in; made when missing.
    RunAndClose(sandbox, {"--settings-dir", "../chosen/settings"});

    const fs::path chosen = sandbox.Root() / "chosen" / "settings";
    EXPECT_TRUE(WrittenByTheProgram(chosen / "config.json"));
    EXPECT_EQ(ModeOf(chosen), 0700u);
    EXPECT_EQ(testsupport::ReadFile(sandbox.Work() / "config.json"), kOlderFile);
    EXPECT_FALSE(fs::exists(sandbox.XdgSettingsFile().parent_path()));
}

TEST(SettingsLocationTest, ConfigJsonInTheCurrentFolderIsUsedWhenThere) {
    Sandbox sandbox;
    testsupport::WriteFile(sandbox.Work() / "config.json", kOlderFile);
    RunAndClose(sandbox, {});

    const fs::path here = sandbox.Work() / "config.json";
    ASSERT_TRUE(WrittenByTheProgram(here));
    EXPECT_EQ(plenko::Json::parse(testsupport::ReadFile(here))["Kept"], "here");
    EXPECT_FALSE(fs::exists(sandbox.XdgSettingsFile().parent_path()));
}

TEST(SettingsLocationTest, OtherwiseTheUsersConfigFolderMadePrivate) {
    Sandbox sandbox;
    fs::remove(sandbox.ConfigHome());  // a fresh account: not even ~/.config yet
    RunAndClose(sandbox, {});

    EXPECT_TRUE(WrittenByTheProgram(sandbox.XdgSettingsFile()));
    EXPECT_EQ(ModeOf(sandbox.XdgSettingsFile().parent_path()), 0700u);
    EXPECT_EQ(ModeOf(sandbox.XdgSettingsFile()), 0600u);
    EXPECT_FALSE(fs::exists(sandbox.Work() / "config.json"));
}

// Saved by one start, found by the next from a different folder: the user's sign-in no longer
// depends on where the program was started.
TEST(SettingsLocationTest, SavedSignInIsFoundFromAnotherFolder) {
    Sandbox sandbox;
    testsupport::Standin server({"--style", "GET"});
    fs::create_directories(sandbox.XdgSettingsFile().parent_path());
    testsupport::WriteFile(sandbox.XdgSettingsFile(), RememberedSignIn(server.BaseUrl()));
    const auto listLoads = [&] {
        const std::vector<std::string> log = server.RequestLog();
        return std::count_if(log.begin(), log.end(), [](const std::string& line) {
            return line.find("m=my&f=todo") != std::string::npos;
        });
    };

    for (const char* folder : {"first", "second"}) {
        const fs::path from = sandbox.Root() / folder;
        fs::create_directory(from);
        server.ClearLog();
        AppProcess program(sandbox, {{}, {}, from});
        ASSERT_TRUE(WaitUntil([&] { return listLoads() > 0; }, 30s))
            << "no sign-in from " << folder << "\n"
            << program.Stderr();
        program.Signal(SIGTERM);
        ASSERT_EQ(program.WaitForExit(20s), 0) << program.Stderr();
        EXPECT_FALSE(fs::exists(from / "config.json"));
        // The first start's own saves rewrote the file: the second one read what it wrote.
        const plenko::Json saved =
            plenko::Json::parse(testsupport::ReadFile(sandbox.XdgSettingsFile()));
        EXPECT_EQ(saved["User"]["Account"], "demo");
        EXPECT_NE(saved["User"]["PassMd5"], plenko::Md5Hex("demo123")) << "stored in clear";
    }
}

}  // namespace

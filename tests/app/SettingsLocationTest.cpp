// Where the program keeps its settings: the folder named on the command line, else a
// config.json in the folder it was started from, else its folder under XDG_CONFIG_HOME.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "api/ApiState.h"
#include "api/RequestUrls.h"
#include "app/AppProcess.h"
#include "support/Standin.h"

namespace {

using namespace apptest;
namespace fs = std::filesystem;

// A file of an older version or of a portable copy: a member the program does not know, which
// a save keeps.
const std::string kOlderFile =
    R"({"User":{"Account":"","Url":"","PassMd5":"","Role":"","AutoSignIn":false,"Lang":""},)"
    R"("LastLoginTime":0,"CloseOption":-1,"Kept":"here"})";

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

// A config.json in the starting folder that is not this user's own settings file of this
// program: the program passes it over without touching it, uses its folder under
// XDG_CONFIG_HOME, and its trace says why.
struct ForeignFile {
    const char* name;
    std::function<void(const Sandbox&, const fs::path& file)> make;
    const char* why;  // in the trace
    bool needsRoot = false;
};

void PrintTo(const ForeignFile& c, std::ostream* out) {
    *out << c.name;
}

class ForeignSettingsTest : public ::testing::TestWithParam<ForeignFile> {};

void Write(const fs::path& file, const std::string& text) {
    testsupport::WriteFile(file, text);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_P(ForeignSettingsTest, IsLeftAloneAndTheUsersOwnFileIsUsed) {
    if (GetParam().needsRoot && ::getuid() != 0) GTEST_SKIP() << "only root can give a file away";
    Sandbox sandbox;
    const fs::path file = sandbox.Work() / "config.json";
    GetParam().make(sandbox, file);
    const bool fifo = fs::is_fifo(file);
    const std::string before = fifo ? std::string() : testsupport::ReadFile(file);
    const fs::perms modeBefore = fs::symlink_status(file).permissions();

    AppProcess program(sandbox, {{"--verbose"}, {}, {}});
    ASSERT_TRUE(WaitForSockets(sandbox, 1)) << program.Stderr();
    program.Signal(SIGTERM);
    ASSERT_EQ(program.WaitForExit(20s), 0) << program.Stderr();

    EXPECT_TRUE(WrittenByTheProgram(sandbox.XdgSettingsFile())) << program.Stderr();
    EXPECT_EQ(fs::is_fifo(file), fifo);
    if (!fifo) {
        EXPECT_EQ(testsupport::ReadFile(file), before);
    }
    EXPECT_EQ(fs::symlink_status(file).permissions(), modeBefore);
    EXPECT_FALSE(fs::exists(file.string() + ".bak"));
    EXPECT_NE(program.Stderr().find("is not used: "), std::string::npos) << program.Stderr();
    EXPECT_NE(program.Stderr().find(GetParam().why), std::string::npos) << program.Stderr();
}

// A user other than the one running the tests, for files that belong to someone else.
constexpr uid_t kOtherUser = 65534;

INSTANTIATE_TEST_SUITE_P(
    Files, ForeignSettingsTest,
    ::testing::Values(
        ForeignFile{"AnotherProgramsFile",
                    [](const Sandbox&, const fs::path& file) {
                        Write(file, R"({"name":"my-web-app","port":8080})");
                    },
                    "has no /User"},
        ForeignFile{"AnArray",
                    [](const Sandbox&, const fs::path& file) { Write(file, "[1, 2, 3]"); },
                    "not a JSON object"},
        ForeignFile{"NotJson",
                    [](const Sandbox&, const fs::path& file) { Write(file, "port = 8080\n"); },
                    "not a JSON object"},
        ForeignFile{"NoMarker",
                    [](const Sandbox&, const fs::path& file) {
                        Write(file, R"({"User":{"Account":"mei"}})");
                    },
                    "has no /LastLoginTime"},
        ForeignFile{"KnownMemberOfAnotherType",
                    [](const Sandbox&, const fs::path& file) {
                        Write(file, R"({"User":{"Url":8080},"LastLoginTime":0})");
                    },
                    "/User/Url has the wrong type"},
        ForeignFile{"LinksOfAnotherType",
                    [](const Sandbox&, const fs::path& file) {
                        Write(file, R"({"User":{},"LastLoginTime":0,"Links":"x"})");
                    },
                    "/Links has the wrong type"},
        ForeignFile{"WritableByOthers",
                    [](const Sandbox&, const fs::path& file) {
                        Write(file, kOlderFile);
                        fs::permissions(file, fs::perms::others_write, fs::perm_options::add);
                    },
                    "other users can write it"},
        ForeignFile{"InAFolderOthersCanWrite",
                    [](const Sandbox&, const fs::path& file) {
                        Write(file, kOlderFile);
                        // A shared /tmp: sticky, but anyone may put a file there first.
                        fs::permissions(file.parent_path(), fs::perms::all | fs::perms::sticky_bit);
                    },
                    "other users can write in the folder"},
        ForeignFile{"LinkIntoAFolderOthersCanWrite",
                    [](const Sandbox& sandbox, const fs::path& file) {
                        const fs::path shared = sandbox.Root() / "shared";
                        fs::create_directory(shared);
                        Write(shared / "config.json", kOlderFile);
                        fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
                        fs::create_symlink(shared / "config.json", file);
                    },
                    "it links to "},
        ForeignFile{"AFifo",
                    [](const Sandbox&, const fs::path& file) {
                        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
                    },
                    "not a regular file"},
        ForeignFile{"AnotherUsersFile",
                    [](const Sandbox&, const fs::path& file) {
                        Write(file, kOlderFile);
                        ASSERT_EQ(::chown(file.c_str(), kOtherUser, kOtherUser), 0);
                    },
                    "belongs to another user", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The user's own file through a link (dotfiles kept elsewhere) is theirs all the same.
TEST(SettingsLocationTest, LinkToTheUsersOwnFileIsUsed) {
    Sandbox sandbox;
    const fs::path dotfiles = sandbox.Root() / "dotfiles";
    fs::create_directory(dotfiles);
    fs::permissions(dotfiles, fs::perms::owner_all);
    Write(dotfiles / "config.json", kOlderFile);
    fs::create_symlink(dotfiles / "config.json", sandbox.Work() / "config.json");

    AppProcess program(sandbox, {{"--verbose"}, {}, {}});
    ASSERT_TRUE(WaitForSockets(sandbox, 1)) << program.Stderr();
    program.Signal(SIGTERM);
    ASSERT_EQ(program.WaitForExit(20s), 0) << program.Stderr();
    EXPECT_NE(program.Stderr().find((sandbox.Work() / "config.json").string()), std::string::npos)
        << program.Stderr();
    EXPECT_EQ(program.Stderr().find("is not used"), std::string::npos) << program.Stderr();
    EXPECT_FALSE(fs::exists(sandbox.XdgSettingsFile().parent_path()));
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

// What stands under the settings file's name, as the program started by a user meets it: a FIFO
// (which hung the start before any window, deaf to SIGTERM), a link to a device, and the dotfile
// link that a save must keep.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "api/ApiState.h"
#include "app/AppProcess.h"

namespace {

using namespace apptest;
namespace fs = std::filesystem;

// Starts the program on the folder, lets it come up and ends it as a shutdown does: on its way
// out it saves its settings.
void RunAndClose(const Sandbox& sandbox, const fs::path& folder) {
    AppProcess program(sandbox, {{"--settings-dir", folder.string()}, {}, {}});
    ASSERT_TRUE(WaitForSockets(sandbox, 1, 15s)) << program.Stderr();
    program.Signal(SIGTERM);
    ASSERT_EQ(program.WaitForExit(20s), 0) << program.Stderr();
}

TEST(SettingsFileTest, FifoOrDeviceIsNeitherWaitedOnNorReplaced) {
    for (const char* kind : {"fifo", "link to /dev/zero"}) {
        SCOPED_TRACE(kind);
        Sandbox sandbox;
        const fs::path folder = sandbox.Root() / "settings";
        fs::create_directory(folder);
        const fs::path file = folder / "config.json";
        if (std::string(kind) == "fifo") {
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        } else {
            fs::create_symlink("/dev/zero", file);
        }
        const fs::file_type before = fs::symlink_status(file).type();
        RunAndClose(sandbox, folder);
        EXPECT_EQ(fs::symlink_status(file).type(), before);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
}

TEST(SettingsFileTest, SaveGoesThroughTheUsersLinkAndKeepsIt) {
    Sandbox sandbox;
    const fs::path dotfiles = sandbox.Root() / "dotfiles";
    const fs::path folder = sandbox.Root() / "settings";
    fs::create_directory(dotfiles);
    fs::create_directory(folder);
    testsupport::WriteFile(dotfiles / "plenko.json", R"({"Kept":"here"})");
    fs::permissions(dotfiles / "plenko.json", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("../dotfiles/plenko.json", folder / "config.json");

    RunAndClose(sandbox, folder);
    EXPECT_EQ(fs::read_symlink(folder / "config.json"), "../dotfiles/plenko.json");
    const plenko::Json saved = plenko::Json::parse(testsupport::ReadFile(dotfiles / "plenko.json"));
    EXPECT_EQ(saved["Kept"], "here");
    EXPECT_TRUE(saved.contains("CloseOption")) << saved.dump();
}

}  // namespace

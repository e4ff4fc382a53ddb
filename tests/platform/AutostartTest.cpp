// The autostart entry, read back by the tools a desktop uses: desktop-file-validate checks it,
// and GLib's launcher (`gio launch`, what GNOME's session uses) starts it, so the test sees the
// arguments the program would really get.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/Autostart.h"
#include "plenko/Version.h"
#include "support/TempDir.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// Single quotes keep spaces, $, backticks, double quotes and backslashes literal for the shell.
// The path must not hold a single quote itself.
std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// Points XDG_CONFIG_HOME at a folder in the test's own temporary directory, so entries are written
// to config/autostart there and not to the user's real one. The destructor puts the variable back
// for the tests that follow in this process.
class AutostartTest : public ::testing::Test {
protected:
    AutostartTest() {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // Copied before the setenv below, which may make the pointer from getenv invalid. The
        // separate flag keeps a variable that was set but empty apart from one that was not set.
        if (old != nullptr) oldConfigHome_ = old;
        hadConfigHome_ = old != nullptr;
        setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    }
    ~AutostartTest() override {
        if (hadConfigHome_) {
            setenv("XDG_CONFIG_HOME", oldConfigHome_.c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
    }

    // A stand-in for the program that writes the arguments it was started with, one a line.
    std::string FakeProgram(const std::string& folderName) {
        // The folder name may hold characters that are awkward to quote; the script refers to
        // itself only as $0, so just the path of the output file has to be quoted in its text.
        // printf repeats its format for each argument, which gives one line apiece with the
        // program's path first.
        const auto folder = dir.Path() / folderName;
        std::filesystem::create_directories(folder);
        const std::string program = (folder / "plenko-notifier").string();
        WriteFile(program,
                  "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > " + Quoted(ArgsFile()) + "\n");
        // The file needs its execute bit to be launched at all.
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        return program;
    }
    std::string ArgsFile() const { return dir.File("args"); }

    // Launches the entry as a desktop would and returns what the fake program received, element 0
    // being the program's own path. An argument with a line break in it would come back as two
    // elements.
    std::vector<std::string> LaunchedArguments(const std::string& entry) {
        // Without this the wait below would end at once on the file of an earlier launch.
        std::filesystem::remove(ArgsFile());
        const std::string command = "gio launch " + Quoted(entry) + " 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        // The program may still be starting when gio returns, so this polls for up to 100 x 50 ms,
        // which is 5 seconds.
        for (int i = 0; i < 100 && !std::filesystem::exists(ArgsFile()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The shell creates the file for the redirection before printf fills it, so its existence
        // alone does not mean that the lines are there.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::vector<std::string> lines;
        std::string text = ReadFile(ArgsFile());
        // "p\n--minimized\n" has 14 characters: start goes 0, 2, 14 and the loop ends with two
        // lines and no empty third. Without a final line break end is npos, end - start is then
        // larger than what is left, and substr stops at the end of the text.
        for (size_t start = 0; start < text.size();) {
            const size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }

    testsupport::TempDir dir{false};
    std::string oldConfigHome_;
    bool hadConfigHome_ = false;
};

TEST_F(AutostartTest, EntryIsValidAndStartsThisProgramWithItsSettingsFolder) {
    // programFolder is made inside the temporary directory, while settingsDir is passed on as it
    // stands. The values are C++ literals: "/tmp/one\\two\\\\three" is a path with one backslash
    // before "two" and two before "three".
    struct Case {
        const char* programFolder;
        const char* settingsDir;
    };
    // Characters that the Exec line's quoting and the file's escapes must both carry.
    const std::vector<Case> cases = {
        {"bin", "/home/demo/.config/plenko-notifier"},
        {"my programs", "/tmp/settings with spaces"},
        {"quote\"dollar$back`tick", "/tmp/a \"b\" $HOME `id`"},
        {"back\\slash", "/tmp/one\\two\\\\three"},
        {"bin", "/tmp/100% sure %f %u"},
        // GLib looks a program up before it expands "%%": a '%' in the program's own path.
        {"100% sure %f", "/tmp/s"},
        {"中文", "/tmp/設定"},
    };
    for (const auto& c : cases) {
        const std::string program = FakeProgram(c.programFolder);
        // SetAutostart returns an empty string on success and the reason otherwise. ASSERT,
        // because without an entry the checks below would have nothing to read.
        ASSERT_EQ(platform::SetAutostart(true, {program, c.settingsDir}), "") << c.settingsDir;
        ASSERT_TRUE(platform::AutostartEnabled(c.settingsDir));
        const std::string entry = platform::AutostartFile(c.settingsDir);

        // Zero needs the validator both to run and to accept the file, so a machine without the
        // tool fails here too.
        const std::string validate = "desktop-file-validate " + Quoted(entry) + " 2>&1";
        EXPECT_EQ(std::system(validate.c_str()), 0) << ReadFile(entry);

        // Comparing the whole list catches a path split at a space, a variable expanded and a
        // field code replaced: "/tmp/100% sure %f %u" has to arrive as one argument, unchanged.
        EXPECT_EQ(
            LaunchedArguments(entry),
            (std::vector<std::string>{program, "--settings-dir", c.settingsDir, "--minimized"}))
            << ReadFile(entry);
    }
}

// One entry per settings folder, so that one copy per server starts at login; the per-user
// folder keeps the name earlier versions gave the one entry.
TEST_F(AutostartTest, EachSettingsFolderHasItsOwnEntry) {
    const std::string perUser = dir.File("config/plenko-notifier");
    EXPECT_EQ(platform::AutostartFile(perUser),
              dir.File("config/autostart/plenko-notifier.desktop"));
    // A closing slash, like the "/." further down, is another spelling of the same folder. It must
    // give the same entry, or one folder could start two copies at login.
    EXPECT_EQ(platform::AutostartFile(perUser + "/"), platform::AutostartFile(perUser));

    const std::string program = FakeProgram("bin");
    const std::vector<std::string> folders = {perUser, dir.File("server-a"), dir.File("server-b")};
    for (const std::string& folder : folders) {
        std::filesystem::create_directories(folder);
        ASSERT_EQ(platform::SetAutostart(true, {program, folder}), "") << folder;
    }
    EXPECT_EQ(platform::AutostartFile(dir.File("server-a") + "/."),
              platform::AutostartFile(dir.File("server-a")));
    EXPECT_NE(platform::AutostartFile(dir.File("server-a")),
              platform::AutostartFile(dir.File("server-b")));
    // A second pass, after all three entries are written, so that one overwritten by a later
    // folder's would show up here.
    for (const std::string& folder : folders) {
        const std::string entry = platform::AutostartFile(folder);
        EXPECT_EQ(std::filesystem::path(entry).parent_path(), dir.Path() / "config" / "autostart");
        EXPECT_TRUE(platform::AutostartEnabled(folder)) << folder;
        EXPECT_EQ(LaunchedArguments(entry),
                  (std::vector<std::string>{program, "--settings-dir", folder, "--minimized"}));
    }
    // Off for one leaves the others.
    ASSERT_EQ(platform::SetAutostart(false, {"", dir.File("server-a")}), "");
    // The program's path was empty in the call above: switching off goes by the settings folder
    // alone.
    EXPECT_FALSE(platform::AutostartEnabled(dir.File("server-a")));
    EXPECT_TRUE(platform::AutostartEnabled(dir.File("server-b")));
    EXPECT_TRUE(platform::AutostartEnabled(perUser));
}

// The icon the package installs, and TryExec: after the program's removal the desktop skips
// the entry, and the menu no longer shows it ticked.
TEST_F(AutostartTest, EntryNamesTheInstalledIconAndCountsOnlyWhileItsProgramIsThere) {
    const std::string program = FakeProgram("bin");
    ASSERT_EQ(platform::SetAutostart(true, {program, "/tmp/s"}), "");
    const std::string text = ReadFile(platform::AutostartFile("/tmp/s"));
    // The line breaks on both sides make this match a whole line. PLENKO_APP_ID is a string
    // literal that the compiler joins to its neighbours.
    EXPECT_NE(text.find("\nIcon=" PLENKO_APP_ID "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nTryExec=" + program + "\n"), std::string::npos) << text;
    EXPECT_TRUE(platform::AutostartEnabled("/tmp/s"));

    std::filesystem::remove(program);
    // The entry is still on disk, so AutostartEnabled has to look at the program as well as at the
    // file.
    EXPECT_TRUE(std::filesystem::exists(platform::AutostartFile("/tmp/s")));
    EXPECT_FALSE(platform::AutostartEnabled("/tmp/s"));
}

// What the earlier version wrote: one file name for every folder, the wrong icon, no TryExec.
std::string EarlierEntry(const std::string& program, const std::string& settingsDir) {
    // The paths go in without any escaping, so this suits only plain ones, such as those the tests
    // below build in the temporary directory.
    return "[Desktop Entry]\nType=Application\nName=Plenko Desktop Notifier\n"
           "Comment=Your todos, tasks, bugs and stories from a Plenko server\n"
           "Icon=plenko-notifier\nExec=\"" +
           program + "\" --settings-dir \"" + settingsDir +
           "\"\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
}

// Both cases start from an old entry under the shared name. For the per-user folder that name is
// still the right one and the file is rewritten in place; for another folder the entry has to move
// to that folder's own name.
TEST_F(AutostartTest, EarlierEntryIsBroughtUpToDateAtTheNextStart) {
    const std::string program = FakeProgram("bin");
    const std::string perUser = dir.File("config/plenko-notifier");
    const std::string server = dir.File("server");
    const std::string shared = dir.File("config/autostart/plenko-notifier.desktop");
    std::filesystem::create_directories(dir.Path() / "config" / "autostart");
    struct Case {
        const char* name;
        std::string folder;
    };
    for (const Case& c : {Case{"per-user folder", perUser}, Case{"another folder", server}}) {
        SCOPED_TRACE(c.name);
        WriteFile(shared, EarlierEntry(program, c.folder));
        EXPECT_EQ(platform::RefreshAutostart(c.folder), "");

        const std::string entry = platform::AutostartFile(c.folder);
        // Compares the whole file with what would be written today, so the icon and TryExec lines
        // must have been brought up to date too.
        EXPECT_EQ(ReadFile(entry), platform::AutostartEntry({program, c.folder}));
        // Covers both cases: for the per-user folder entry equals shared and the file must exist;
        // for the other one they differ and the old file must be gone.
        EXPECT_EQ(std::filesystem::exists(shared), entry == shared);
        EXPECT_TRUE(platform::AutostartEnabled(c.folder));
        EXPECT_EQ(LaunchedArguments(entry),
                  (std::vector<std::string>{program, "--settings-dir", c.folder, "--minimized"}));
        // Leaves the folder without entries, so that the next case begins with the old file alone.
        std::filesystem::remove(entry);
    }
    // The per-user copy's first choice moves another folder's earlier entry out of its way.
    WriteFile(shared, EarlierEntry(program, server));
    ASSERT_EQ(platform::SetAutostart(true, {program, perUser}), "");
    EXPECT_TRUE(platform::AutostartEnabled(perUser));
    // The shared name now belongs to the per-user folder, so this holds only if the server's entry
    // was kept under a name of its own.
    EXPECT_TRUE(platform::AutostartEnabled(server));
}

// Refreshing must tell an old entry of ours from a foreign one. The first text has our folder in
// Exec but another Name, the second our Name but an Exec line of another form; neither may change
// by a byte, and leaving them alone is not an error.
TEST_F(AutostartTest, EntriesThatAreCurrentOrNotOursAreLeftAlone) {
    const std::string program = FakeProgram("bin");
    const std::string shared = dir.File("config/autostart/plenko-notifier.desktop");
    std::filesystem::create_directories(dir.Path() / "config" / "autostart");
    const std::string perUser = dir.File("config/plenko-notifier");
    const std::vector<std::string> others = {
        // Another program's entry under our name.
        "[Desktop Entry]\nType=Application\nName=Something else\nExec=\"" + program +
            "\" --settings-dir \"" + perUser + "\"\n",
        // Ours once, edited by hand into something we would not write.
        "[Desktop Entry]\nType=Application\nName=Plenko Desktop Notifier\nExec=sh -c 'x'\n",
    };
    for (const std::string& text : others) {
        WriteFile(shared, text);
        EXPECT_EQ(platform::RefreshAutostart(perUser), "");
        EXPECT_EQ(ReadFile(shared), text);
    }
    // Unlike a refresh, switching on is an explicit choice and succeeds although the hand-edited
    // entry still has the name.
    ASSERT_EQ(platform::SetAutostart(true, {program, perUser}), "");
    const auto written = std::filesystem::last_write_time(shared);
    // Puts some time between the two writes, so that rewriting the same text would show as a later
    // modification time, which comparing the contents could not reveal.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(platform::RefreshAutostart(perUser), "");
    EXPECT_EQ(std::filesystem::last_write_time(shared), written);
}

TEST_F(AutostartTest, TurningItOffRemovesTheEntry) {
    ASSERT_EQ(platform::SetAutostart(true, {FakeProgram("bin"), "/tmp/s"}), "");
    ASSERT_TRUE(platform::AutostartEnabled("/tmp/s"));
    EXPECT_EQ(platform::SetAutostart(false, {"", "/tmp/s"}), "");
    EXPECT_FALSE(platform::AutostartEnabled("/tmp/s"));
    // Off means that the file is gone, not that it stays with a disabled mark.
    EXPECT_FALSE(std::filesystem::exists(platform::AutostartFile("/tmp/s")));
    // Already off: nothing to remove is no failure.
    EXPECT_EQ(platform::SetAutostart(false, {"", "/tmp/s"}), "");
}

// A line break or a tab in a path is refused, not escaped, and the reason says whether the
// settings folder or the program is at fault.
TEST_F(AutostartTest, PathsAnExecLineCannotCarryAreRefusedWithoutAFile) {
    const std::string program = FakeProgram("bin");
    EXPECT_EQ(platform::SetAutostart(true, {program, "/tmp/line\nbreak"}),
              "the settings folder's path cannot be written in a desktop entry");
    EXPECT_EQ(platform::SetAutostart(true, {program + "\t", "/tmp/s"}),
              "the program's path cannot be written in a desktop entry");
    // Started through env, whose words with a '=' are variables.
    EXPECT_EQ(platform::SetAutostart(true, {dir.File("100%=x/plenko-notifier"), "/tmp/s"}),
              "the program's path cannot be written in a desktop entry");
    // Two of the refused calls were for this folder, and neither may leave an entry behind.
    EXPECT_FALSE(platform::AutostartEnabled("/tmp/s"));
}

TEST_F(AutostartTest, FolderThatCannotBeMadeIsReported) {
    // A plain file in the place of the configuration folder keeps config/autostart from being
    // created. The fake program lives in "bin" beside it and is not affected.
    WriteFile(dir.File("config"), "a file where the folder should be");
    const std::string reason = platform::SetAutostart(true, {FakeProgram("bin"), "/tmp/s"});
    // Any reason that mentions the autostart folder will do; the rest of the wording is left open.
    EXPECT_NE(reason.find("autostart"), std::string::npos) << reason;
    EXPECT_FALSE(platform::AutostartEnabled("/tmp/s"));
}

// The XDG base directory rules count only absolute paths, so a relative value is treated as unset
// and ~/.config is used. The test asks only for the file's name and switches nothing on, since
// this is the user's real home folder.
TEST_F(AutostartTest, RelativeConfigHomeFallsBackToTheHomeFolder) {
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    // Replaces the fixture's value; its destructor still restores the one from before the test.
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(platform::AutostartFile(std::string(home) + "/.config/plenko-notifier"),
              std::string(home) + "/.config/autostart/plenko-notifier.desktop");
}

}  // namespace

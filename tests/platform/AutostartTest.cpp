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
#include "support/TempDir.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

class AutostartTest : public ::testing::Test {
protected:
    AutostartTest() {
        const char* old = std::getenv("XDG_CONFIG_HOME");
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
        const auto folder = dir.Path() / folderName;
        std::filesystem::create_directories(folder);
        const std::string program = (folder / "plenko-notifier").string();
        WriteFile(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > " + Quoted(ArgsFile()) + "\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        return program;
    }
    std::string ArgsFile() const { return dir.File("args"); }

    std::vector<std::string> LaunchedArguments() {
        std::filesystem::remove(ArgsFile());
        const std::string command = "gio launch " + Quoted(platform::AutostartFile()) + " 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        for (int i = 0; i < 100 && !std::filesystem::exists(ArgsFile()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::vector<std::string> lines;
        std::string text = ReadFile(ArgsFile());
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
        {"中文", "/tmp/設定"},
    };
    for (const auto& c : cases) {
        const std::string program = FakeProgram(c.programFolder);
        ASSERT_EQ(platform::SetAutostart(true, {program, c.settingsDir}), "") << c.settingsDir;
        ASSERT_TRUE(platform::AutostartEnabled());
        EXPECT_EQ(platform::AutostartFile(), dir.File("config/autostart/plenko-notifier.desktop"));

        const std::string validate =
            "desktop-file-validate " + Quoted(platform::AutostartFile()) + " 2>&1";
        EXPECT_EQ(std::system(validate.c_str()), 0) << ReadFile(platform::AutostartFile());

        EXPECT_EQ(LaunchedArguments(),
                  (std::vector<std::string>{program, "--settings-dir", c.settingsDir}))
            << ReadFile(platform::AutostartFile());
    }
}

TEST_F(AutostartTest, TurningItOffRemovesTheEntry) {
    ASSERT_EQ(platform::SetAutostart(true, {FakeProgram("bin"), "/tmp/s"}), "");
    ASSERT_TRUE(platform::AutostartEnabled());
    EXPECT_EQ(platform::SetAutostart(false, {}), "");
    EXPECT_FALSE(platform::AutostartEnabled());
    EXPECT_FALSE(std::filesystem::exists(dir.File("config/autostart/plenko-notifier.desktop")));
    // Already off: nothing to remove is no failure.
    EXPECT_EQ(platform::SetAutostart(false, {}), "");
}

TEST_F(AutostartTest, PathsAnExecLineCannotCarryAreRefusedWithoutAFile) {
    const std::string program = FakeProgram("bin");
    EXPECT_NE(platform::SetAutostart(true, {program, "/tmp/line\nbreak"}), "");
    EXPECT_NE(platform::SetAutostart(true, {program + "\t", "/tmp/s"}), "");
    EXPECT_FALSE(platform::AutostartEnabled());
}

TEST_F(AutostartTest, FolderThatCannotBeMadeIsReported) {
    WriteFile(dir.File("config"), "a file where the folder should be");
    const std::string reason = platform::SetAutostart(true, {FakeProgram("bin"), "/tmp/s"});
    EXPECT_NE(reason.find("autostart"), std::string::npos) << reason;
    EXPECT_FALSE(platform::AutostartEnabled());
}

TEST_F(AutostartTest, RelativeConfigHomeFallsBackToTheHomeFolder) {
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(platform::AutostartFile(), std::string(home) + "/.config/autostart/plenko-notifier.desktop");
}

}  // namespace

// A start brings the start-at-login entry that an earlier version wrote for its settings folder
// up to date: the installed icon's name and TryExec, so that a removed program starts nothing.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "app/AppProcess.h"
#include "plenko/Version.h"

namespace {

using namespace apptest;
namespace fs = std::filesystem;

TEST(AutostartAtStartTest, EarlierEntryOfThisFolderGetsTodaysForm) {
    Sandbox sandbox;
    const fs::path folder = sandbox.XdgSettingsFile().parent_path();
    const fs::path entry = sandbox.ConfigHome() / "autostart" / "plenko-notifier.desktop";
    fs::create_directories(entry.parent_path());
    const std::string program = "/opt/plenko/bin/plenko-notifier";
    testsupport::WriteFile(entry.string(),
                           "[Desktop Entry]\nType=Application\nName=Plenko Desktop Notifier\n"
                           "Comment=Your todos, tasks, bugs and stories from a Plenko server\n"
                           "Icon=plenko-notifier\nExec=\"" +
                               program + "\" --settings-dir \"" + folder.string() +
                               "\"\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");

    AppProcess app(sandbox, {{}, {}, {}});
    ASSERT_TRUE(WaitForSockets(sandbox, 1)) << app.Stderr();
    app.Signal(SIGTERM);
    ASSERT_EQ(app.WaitForExit(20s), 0) << app.Stderr();

    const std::string text = testsupport::ReadFile(entry.string());
    EXPECT_NE(text.find("\nIcon=" PLENKO_APP_ID "\n"), std::string::npos) << text;
    // The program it starts stays the one the user chose then.
    EXPECT_NE(text.find("\nTryExec=" + program + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nExec=\"" + program + "\" --settings-dir \"" + folder.string() +
                        "\" --minimized\n"),
              std::string::npos)
        << text;
}

}  // namespace

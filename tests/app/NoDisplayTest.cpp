// Started where no window system can be reached, the program says so in one line and exits
// with status 1, instead of Qt's abort (SIGABRT and a hint to reinstall it).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/AppProcess.h"

namespace {

using namespace apptest;

// A display number no X server of this machine listens on.
std::string UnusedDisplay() {
    for (int number = 91;; ++number) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        if (!std::filesystem::exists(socket)) return ":" + std::to_string(number);
    }
}

TEST(NoDisplayTest, SaysSoInOneLineAndExitsWithOne) {
    struct Case {
        const char* name;
        std::vector<std::string> env;
        std::string says;
    };
    const std::string noDisplay = "plenko-notifier: no display to show its windows on";
    const std::string display = UnusedDisplay();
    const std::vector<Case> cases = {
        {"Qt's default platform", {"QT_QPA_PLATFORM"}, noDisplay},
        {"xcb", {"QT_QPA_PLATFORM=xcb"}, noDisplay},
        {"wayland", {"QT_QPA_PLATFORM=wayland"}, noDisplay},
        {"an X display nobody serves",
         {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display},
         "plenko-notifier: cannot start the window system: could not connect to display " +
             display},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox sandbox;
        AppProcess program(sandbox, {{}, c.env, {}});
        EXPECT_EQ(program.WaitForExit(30s), 1);
        const std::string err = program.Stderr();
        EXPECT_EQ(err.rfind(c.says, 0), 0u) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line only:\n" << err;
        // Nothing was started or saved.
        EXPECT_TRUE(sandbox.Sockets().empty());
        EXPECT_FALSE(std::filesystem::exists(sandbox.XdgSettingsFile()));
    }
}

}  // namespace

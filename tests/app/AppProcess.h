// The built program started as a user starts it: a process of its own, in a folder of the test's
// choosing, with private XDG folders and HOME, its output kept in files.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "support/Wait.h"

namespace apptest {

using namespace std::chrono_literals;

// A private user for one test: HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR in a
// fresh temporary folder, and a working folder "work" to start in.
class Sandbox {
public:
    Sandbox();
    std::filesystem::path Root() const { return dir_.Path(); }
    std::filesystem::path Work() const { return Root() / "work"; }
    std::filesystem::path ConfigHome() const { return Root() / "config"; }
    std::filesystem::path Runtime() const { return Root() / "runtime"; }
    // The program's own folder under XDG_CONFIG_HOME and the file it keeps there.
    std::filesystem::path XdgSettingsFile() const {
        return ConfigHome() / "plenko-notifier" / "config.json";
    }
    // The environment every start gets: the offscreen platform, the private folders, no
    // session bus and no trace switch inherited from the test runner.
    std::vector<std::string> Environment() const;
    // The sockets the running copies listen on.
    std::vector<std::filesystem::path> Sockets() const;

private:
    testsupport::TempDir dir_{false};
};

struct Start {
    std::vector<std::string> args;
    // "NAME=value" replaces or adds; a bare "NAME" removes.
    std::vector<std::string> env;
    std::filesystem::path cwd;
};

class AppProcess {
public:
    // Starts PLENKO_NOTIFIER_PATH with start.args; throws std::runtime_error when it cannot.
    AppProcess(const Sandbox& sandbox, const Start& start);
    ~AppProcess();  // kills the program when it still runs
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    pid_t Pid() const { return pid_; }
    bool Running();
    void Signal(int number) const;
    // The exit status once the program ended normally within limit; -N when signal N ended
    // it; nothing while it still runs.
    std::optional<int> WaitForExit(std::chrono::milliseconds limit);
    std::string Stdout() const;
    std::string Stderr() const;

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string outPath_;
    std::string errPath_;
};

void SleepBriefly();

using testsupport::WaitUntil;

// The program is up when its socket is there, a copy's first act after reading its settings
// location; signals sent from then on end it by its own exit path.
bool WaitForSockets(const Sandbox& sandbox, size_t count, std::chrono::milliseconds limit = 30s);

// A settings file with a remembered, automatic sign-in of "demo" (password "demo123") at url.
std::string RememberedSignIn(const std::string& url);

}  // namespace apptest

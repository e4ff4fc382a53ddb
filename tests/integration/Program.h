// The real program as a child process on the offscreen platform, started in the current folder
// (the test's own) as a user of its own under `home` (key file, settings folder, runtime folder,
// no session bus), with the signal dispositions a shell gives; and the waits the tests watch it
// with.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/Spawn.h"
#include "support/Wait.h"

namespace integrationtest {

using Clock = std::chrono::steady_clock;

class Program {
public:
    explicit Program(const std::string& home) {
        // Neither the settings nor a running copy of whoever runs the tests may reach it.
        const std::filesystem::path runtime = std::filesystem::path(home) / "runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        std::vector<std::string> env = testsupport::ChangedEnvironment({
            "QT_QPA_PLATFORM=offscreen",
            "XDG_DATA_HOME=" + home,
            "XDG_CONFIG_HOME=" + home + "/config",
            "XDG_RUNTIME_DIR=" + runtime.string(),
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + home + "/no-bus",
        });
        std::vector<std::string> args = {PLENKO_NOTIFIER_PATH};
        const testsupport::ShellSignals signals;
        if (posix_spawn(&pid_, args[0].c_str(), nullptr, signals.Get(),
                        testsupport::PointersTo(args).data(),
                        testsupport::PointersTo(env).data()) != 0)
            pid_ = -1;
    }
    ~Program() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Started() const { return pid_ > 0; }
    bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    void Send(int signalNumber) const { kill(pid_, signalNumber); }

    // The wait status once the program has ended within `limit`, else nothing.
    std::optional<int> WaitForEnd(std::chrono::seconds limit) {
        std::optional<int> status;
        testsupport::WaitUntil(
            [&] {
                int raw = 0;
                if (waitpid(pid_, &raw, WNOHANG) != pid_) return false;
                pid_ = -1;
                status = raw;
                return true;
            },
            limit);
        return status;
    }

private:
    pid_t pid_ = -1;
};

inline bool Contains(const std::vector<std::string>& log, const std::string& part) {
    return std::any_of(log.begin(), log.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    });
}

}  // namespace integrationtest

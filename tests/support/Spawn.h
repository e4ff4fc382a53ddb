// What the tests that start the real program or a helper server as a child process share: its
// environment, the signal dispositions a shell gives it, and helpers that die with the test.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// This process's environment.
std::vector<std::string> CurrentEnvironment();
// `env` (by default this process's) with `changes` applied: "NAME=value" replaces or adds, a
// bare "NAME" removes.
std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& changes,
                                            std::vector<std::string> env = CurrentEnvironment());

// The argv or envp form of `texts`, ending in a null pointer; valid while `texts` lives.
std::vector<char*> PointersTo(std::vector<std::string>& texts);

// posix_spawn attributes that give the child SIGTERM, SIGINT and SIGHUP at their defaults and
// nothing blocked, whatever the test runner blocks or ignores.
class ShellSignals {
public:
    ShellSignals();
    ~ShellSignals();
    ShellSignals(const ShellSignals&) = delete;
    ShellSignals& operator=(const ShellSignals&) = delete;

    const posix_spawnattr_t* Get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

// Starts a helper program (an X server, a compositor) with its output in a log file. It gets
// SIGKILL if this process dies, so that a crashed test leaves nothing behind. keepFd stays open
// in the child. Throws std::runtime_error when it cannot start.
pid_t SpawnHelper(std::vector<std::string> args, const std::vector<std::string>& extraEnv,
                  const std::string& log, int keepFd = -1);
// True once the child has ended (and is reaped).
bool HelperExited(pid_t pid);
// SIGTERM, then SIGKILL after ten seconds; nothing for pid <= 0.
void StopHelper(pid_t pid);

}  // namespace testsupport

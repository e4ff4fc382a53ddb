// What the tests that start the real program as a child process share: its environment, and
// the signal dispositions a shell gives it.
#pragma once

#include <spawn.h>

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

}  // namespace testsupport

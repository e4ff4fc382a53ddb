/*
 * Builds argument and environment lists for child processes, and starts and stops helper programs.
 * SpawnHelper prepares its lists, forks and returns the pid without waiting; HelperExited and
 * StopHelper then take that pid. Once HelperExited has returned true the process is reaped and its
 * pid may be reused, so it must not go to StopHelper. ShellSignals holds attributes for callers
 * that use posix_spawn instead.
 */
#include "support/Spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testsupport {
namespace {

// An entry without an equals sign is a name as a whole.
std::string NameOf(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

}  // namespace

std::vector<std::string> CurrentEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    return env;
}

// "NAME=value" replaces a variable and a bare "NAME" removes it. From A=1 and B=2, the changes
// "A=3" and "B" leave only A=3.
std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& changes,
                                            std::vector<std::string> env) {
    for (const std::string& change : changes) {
        const std::string name = NameOf(change);
        std::erase_if(env, [&](const std::string& e) { return NameOf(e) == name; });
        if (change.find('=') != std::string::npos) env.push_back(change);
    }
    return env;
}

// The pointers lead into `texts`, which must stay alive and unchanged while they are used. The
// closing null is the end mark that exec and posix_spawn look for.
std::vector<char*> PointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Ignored and blocked signals are inherited through exec. These attributes make a child start with
// the three ending signals at their default action and nothing blocked.
ShellSignals::ShellSignals() {
    posix_spawnattr_init(&attributes_);
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, s);
    posix_spawnattr_setsigdefault(&attributes_, &signals);
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes_, &signals);
    // Without these flags posix_spawn would ignore both sets.
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

ShellSignals::~ShellSignals() {
    posix_spawnattr_destroy(&attributes_);
}

pid_t SpawnHelper(std::vector<std::string> args, const std::vector<std::string>& extraEnv,
                  const std::string& log, int keepFd) {
    // Everything the child needs is built before fork: after it, only async-signal-safe calls.
    std::vector<std::string> env = ChangedEnvironment(extraEnv);
    const std::vector<char*> argv = PointersTo(args);
    const std::vector<char*> envp = PointersTo(env);
    // The original descriptor closes at exec, while the copies made by dup2 stay open as the
    // helper's output.
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) throw std::runtime_error("cannot write " + log);
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid == 0) {
        // The signal comes when the thread that forked ends, so that thread must live as long as
        // the helper is needed.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before prctl took effect, and then no signal would come; a
        // changed parent pid shows it.
        if (getppid() != parent) _exit(127);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        const int null = open("/dev/null", O_RDONLY);
        if (null >= 0) dup2(null, STDIN_FILENO);
        // The flag is cleared in the child alone, so the parent's descriptor keeps its own
        // setting.
        if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
        execvpe(argv[0], argv.data(), envp.data());
        // Reached only when exec failed. The caller already has a pid and sees this as a helper
        // that exited.
        _exit(127);
    }
    close(out);
    if (pid < 0) throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    return pid;
}

// Does not block: waitpid gives 0 while the helper runs, and its pid once, when it has ended.
bool HelperExited(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

void StopHelper(pid_t pid) {
    // For kill, zero and negative numbers mean process groups or many processes, so they must not
    // reach it.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (HelperExited(pid)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // After 10 seconds the helper is ended by a signal it cannot ignore, and the blocking wait
    // leaves no zombie.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace testsupport

/*
 * Starts the built program as a child process in a private folder tree and lets a test watch it
 * from outside. A Sandbox supplies the folders and the base environment; AppProcess adds the
 * changes of one start, spawns the program with its output going to files in the sandbox's root,
 * and later collects the exit status. That status is kept in the object, because a child can be
 * reaped only once. A test usually waits for the socket, sends a signal and then waits for the
 * exit.
 */
#include "app/AppProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <stdexcept>
#include <thread>

#include "api/RequestUrls.h"
#include "support/Spawn.h"

namespace apptest {

Sandbox::Sandbox() {
    for (const char* folder : {"work", "home", "config", "data", "runtime"})
        std::filesystem::create_directory(Root() / folder);
    // Whatever the runner's umask: a folder that others can write holds no settings the program
    // would use.
    std::filesystem::permissions(
        Work(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                    std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                    std::filesystem::perms::others_exec);
    // What a login session's runtime folder is; Qt refuses a looser one.
    std::filesystem::permissions(Runtime(), std::filesystem::perms::owner_all);
}

// Nothing here creates "no-bus", so the program finds no session bus. The bare names at the end
// are removed, not set.
std::vector<std::string> Sandbox::Environment() const {
    return testsupport::ChangedEnvironment({
        "QT_QPA_PLATFORM=offscreen",
        "HOME=" + (Root() / "home").string(),
        "XDG_CONFIG_HOME=" + ConfigHome().string(),
        "XDG_DATA_HOME=" + (Root() / "data").string(),
        "XDG_RUNTIME_DIR=" + Runtime().string(),
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (Root() / "no-bus").string(),
        "DISPLAY",
        "WAYLAND_DISPLAY",
        "PLENKO_LOG",
    });
}

std::vector<std::filesystem::path> Sandbox::Sockets() const {
    std::vector<std::filesystem::path> sockets;
    // With an error code an unreadable folder gives an empty list instead of an exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Runtime(), error)) {
        if (entry.is_socket() && entry.path().filename().string().rfind("plenko-notifier-", 0) == 0)
            sockets.push_back(entry.path());
    }
    return sockets;
}

AppProcess::AppProcess(const Sandbox& sandbox, const Start& start) {
    // Counts across all sandboxes, so two starts in one sandbox write to different files, such as
    // run-1.out and run-2.out.
    static int serial = 0;
    const std::string stem = (sandbox.Root() / ("run-" + std::to_string(++serial))).string();
    outPath_ = stem + ".out";
    errPath_ = stem + ".err";

    // The start's changes go on top of the sandbox's, so a bare "QT_QPA_PLATFORM" takes the
    // offscreen setting out again.
    std::vector<std::string> env =
        testsupport::ChangedEnvironment(start.env, sandbox.Environment());

    const std::string program = PLENKO_NOTIFIER_PATH;
    std::vector<std::string> args = {program};
    args.insert(args.end(), start.args.begin(), start.args.end());

    const std::string cwd = (start.cwd.empty() ? sandbox.Work() : start.cwd).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    // The test runner may block or ignore signals; the program gets the defaults a shell gives.
    const testsupport::ShellSignals signals;
    // posix_spawn returns the error number itself. The pointer arrays are temporaries that last
    // until this statement ends, and args and env own the text they point to.
    const int failed =
        posix_spawn(&pid_, program.c_str(), &actions, signals.Get(),
                    testsupport::PointersTo(args).data(), testsupport::PointersTo(env).data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + program);
    }
}

AppProcess::~AppProcess() {
    // Once status_ is set the child has been reaped and its number may belong to another process,
    // so it must not be signalled.
    if (pid_ <= 0 || status_) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

bool AppProcess::Running() {
    return !WaitForExit(std::chrono::milliseconds(0)).has_value();
}

void AppProcess::Signal(int number) const {
    if (pid_ > 0 && !status_) kill(pid_, number);
}

std::optional<int> AppProcess::WaitForExit(std::chrono::milliseconds limit) {
    WaitUntil(
        [&] {
            if (status_) return true;
            int status = 0;
            // WNOHANG gives 0 while the program runs. Exit code 2 is stored as 2, an end by
            // SIGTERM as -15.
            if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            return true;
        },
        limit);
    return status_;
}

std::string AppProcess::Stdout() const {
    return testsupport::ReadFile(outPath_);
}

std::string AppProcess::Stderr() const {
    return testsupport::ReadFile(errPath_);
}

void SleepBriefly() {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

bool WaitForSockets(const Sandbox& sandbox, size_t count, std::chrono::milliseconds limit) {
    return WaitUntil([&] { return sandbox.Sockets().size() >= count; }, limit);
}

std::string RememberedSignIn(const std::string& url) {
    // The url goes in unescaped, so a quote or backslash in it would break the JSON.
    return R"({"User":{"Account":"demo","Url":")" + url + R"(","PassMd5":")" +
           plenko::Md5Hex("demo123") +
           R"(","Role":"","AutoSignIn":true,"Lang":"en"},"LastLoginTime":46000.5,"CloseOption":1})";
}

}  // namespace apptest

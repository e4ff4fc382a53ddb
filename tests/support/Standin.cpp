#include "support/Standin.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "api/ApiState.h"
#include "api/RequestUrls.h"
#include "api/SignIn.h"
#include "support/Spawn.h"

extern char** environ;

namespace testsupport {

namespace {

constexpr char kListeningPrefix[] = "plenko-standin listening on ";

// Reads up to the first line end, for at most `timeout`; returns what came, line end excluded.
std::string ReadFirstLine(int fd, std::chrono::milliseconds timeout, bool& complete) {
    std::string line;
    complete = false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Worked out afresh each round, so a line that arrives in pieces, or a signal, cannot
        // stretch the wait beyond `timeout`.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return line;
        pollfd pfd{fd, POLLIN, 0};
        int ready = poll(&pfd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return line;
        char buffer[256];
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return line;  // the process ended or closed its output
        line.append(buffer, static_cast<std::size_t>(got));
        // Whatever came after the line end in the same read is dropped by the resize.
        auto end = line.find('\n');
        if (end != std::string::npos) {
            line.resize(end);
            complete = true;
            return line;
        }
    }
}

// Needs pid > 0, because kill() takes 0 and negative numbers as process groups; Stop checks this
// first.
void StopProcess(pid_t pid) {
    kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        pid_t done = waitpid(pid, nullptr, WNOHANG);
        // waitpid gives 0 while the child still runs; an error such as ECHILD means there is
        // nothing left to wait for.
        if (done == pid || (done < 0 && errno != EINTR)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// posix_spawn runs no code of ours in the child, so it is safe from a multi-threaded test
// process (and under ThreadSanitizer), unlike work between fork and exec.
pid_t Spawn(std::vector<std::string> args, int stdoutFd) {
    // The pointers lead into `args`, which therefore has to stay unchanged until posix_spawn
    // returns.
    const std::vector<char*> argv = PointersTo(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 has no close-on-exec flag, so the child keeps its stdout while the
    // pipe's original ends, opened with O_CLOEXEC, close at exec.
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number instead of setting errno.
    if (rc != 0) throw std::runtime_error("cannot start " + args[0] + ": " + strerror(rc));
    return pid;
}

}  // namespace

// Fills the global plenko::User, which keeps these values after the return. The ASSERT leaves only
// this function, so a caller that must not go on has to check for a fatal failure itself.
void SignInAsDemo(const Standin& standin) {
    plenko::User.Url = standin.BaseUrl();
    plenko::User.Account = "demo";
    plenko::User.PassMd5 = plenko::Md5Hex("demo123");
    plenko::HandleResult result;
    plenko::SignIn(result);
    ASSERT_TRUE(result.Success) << result.Message;
}

std::string UrlEncode(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that bytes above 127 are valid for isalnum and give the right hex digits: "é"
    // in UTF-8 is C3 A9 and becomes "%C3%A9".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0f];
        }
    }
    return out;
}

Standin::Standin(std::vector<std::string> extraArgs) : extraArgs_(std::move(extraArgs)) {
    Start(extraArgs_);
}

std::unique_ptr<Standin> Standin::Restartable(std::vector<std::string> extraArgs) {
    // Below 32768, where Linux starts handing out ports for port 0; a port that another test
    // holds makes that start fail (the stand-in does not share ports), so try another.
    std::random_device device;
    std::uniform_int_distribution<int> pick(20000, 32000);
    // Attempts 0 to 20 make 21 tries; the last failure goes to the caller.
    for (int attempt = 0;; ++attempt) {
        std::vector<std::string> args = extraArgs;
        args.insert(args.end(), {"--port", std::to_string(pick(device))});
        try {
            auto standin = std::make_unique<Standin>(std::move(args));
            // Drops the --port added for this try, since Restart appends the port itself. Moving
            // is fine here because the loop ends with the return.
            standin->extraArgs_ = std::move(extraArgs);
            return standin;
        } catch (const std::runtime_error&) {
            if (attempt == 20) throw;
        }
    }
}

// Leaves port_ and baseUrl_ as they were; Restart reads port_ after this call.
void Standin::Stop() {
    if (pid_ > 0) StopProcess(pid_);
    if (outputFd_ >= 0) close(outputFd_);
    pid_ = -1;
    outputFd_ = -1;
}

void Standin::Restart() {
    Stop();
    // The last --port wins, so the same port is asked for whatever the first start asked.
    std::vector<std::string> args = extraArgs_;
    args.insert(args.end(), {"--port", std::to_string(port_)});
    const int port = port_;
    // Start takes port_ > 0 as its sign of success and does not reset it first, so the old number
    // would hide a failed start.
    port_ = 0;
    Start(args);
    if (port_ != port) throw std::runtime_error("plenko-standin came back on another port");
}

void Standin::Start(const std::vector<std::string>& extraArgs) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("plenko-standin: pipe failed");
    std::vector<std::string> args = {PLENKO_STANDIN_PATH, "--quiet"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    try {
        pid_ = Spawn(args, fds[1]);
    } catch (...) {
        close(fds[0]);
        close(fds[1]);
        throw;
    }
    // With this copy open, the read would see no end of file when the server dies, and a failed
    // start would take the full ten seconds to notice.
    close(fds[1]);
    // Held until Stop: with the read end closed, a later write by the server to its stdout would
    // fail.
    outputFd_ = fds[0];

    bool complete = false;
    std::string line = ReadFirstLine(outputFd_, std::chrono::seconds(10), complete);
    const std::string prefix = kListeningPrefix;
    std::size_t colon = line.rfind(':');
    if (complete && line.rfind(prefix, 0) == 0 && colon != std::string::npos) {
        baseUrl_ = line.substr(prefix.size());
        try {
            port_ = std::stoi(line.substr(colon + 1));
        } catch (const std::exception&) {
            port_ = 0;
        }
    }
    // Cleans up here because the destructor does not run when the constructor throws.
    if (port_ <= 0) {
        StopProcess(pid_);
        close(outputFd_);
        pid_ = -1;
        outputFd_ = -1;
        throw std::runtime_error("plenko-standin did not start (first line: \"" + line +
                                 "\"); see its error output above");
    }
}

Standin::~Standin() {
    Stop();
}

nlohmann::json Standin::Control(const std::string& pathAndQuery) const {
    httplib::Client client(baseUrl_);
    client.enable_server_certificate_verification(false);  // a throw-away certificate
    client.set_connection_timeout(5);
    client.set_read_timeout(60);
    const std::string target = "/__standin/" + pathAndQuery;
    auto reply = client.Get(target.c_str());
    if (!reply)
        throw std::runtime_error("stand-in control " + target +
                                 " failed: " + httplib::to_string(reply.error()));
    if (reply->status != 200)
        throw std::runtime_error("stand-in control " + target + " answered " +
                                 std::to_string(reply->status) + ": " + reply->body);
    // With exceptions off, bad JSON comes back as a discarded value, which the next check turns
    // into an error that shows the body.
    auto json = nlohmann::json::parse(reply->body, nullptr, false);
    if (json.is_discarded())
        throw std::runtime_error("stand-in control " + target + " sent no JSON: " + reply->body);
    return json;
}

std::vector<std::string> Standin::RequestLog() const {
    return Control("log").get<std::vector<std::string>>();
}

void Standin::ClearLog() const {
    Control("clear-log");
}

void Standin::Set(const std::string& name, const std::string& value) const {
    // Both parts are encoded, so separators inside them stay data: "a" and "x&y" give
    // "set?a=x%26y".
    Control("set?" + UrlEncode(name) + "=" + UrlEncode(value));
}

}  // namespace testsupport

// One running copy per settings file: a second start hands over to the first, a start with
// another file runs beside it, and what a crashed copy left behind blocks nobody.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppProcess.h"

namespace {

using namespace apptest;
namespace fs = std::filesystem;

TEST(SingleInstanceTest, SecondStartBringsTheFirstForwardAndExits0) {
    Sandbox sandbox;
    AppProcess first(sandbox, {{"--verbose"}, {}, {}});
    ASSERT_TRUE(WaitForSockets(sandbox, 1)) << first.Stderr();

    // Started elsewhere but naming the same file: the same settings, so the same copy.
    const fs::path elsewhere = sandbox.Root() / "elsewhere";
    fs::create_directory(elsewhere);
    AppProcess second(
        sandbox,
        {{"--settings-dir", (sandbox.ConfigHome() / "plenko-notifier").string()}, {}, elsewhere});
    ASSERT_EQ(second.WaitForExit(20s), 0) << second.Stderr();
    EXPECT_TRUE(first.Running());
    EXPECT_TRUE(WaitUntil(
        [&] {
            return first.Stderr().find("another start asks for the window") != std::string::npos;
        },
        5s))
        << first.Stderr();
    EXPECT_EQ(sandbox.Sockets().size(), 1u);
}

TEST(SingleInstanceTest, StartWithAnotherSettingsFileRunsBesideTheFirst) {
    Sandbox sandbox;
    AppProcess first(sandbox, {{}, {}, {}});
    ASSERT_TRUE(WaitForSockets(sandbox, 1)) << first.Stderr();
    AppProcess second(sandbox, {{"--settings-dir", (sandbox.Root() / "other").string()}, {}, {}});
    ASSERT_TRUE(WaitForSockets(sandbox, 2)) << second.Stderr();
    EXPECT_TRUE(first.Running());
    EXPECT_TRUE(second.Running()) << second.Stderr();
}

TEST(SingleInstanceTest, SocketLeftByACrashDoesNotBlock) {
    Sandbox sandbox;
    {
        AppProcess crashed(sandbox, {{}, {}, {}});
        ASSERT_TRUE(WaitForSockets(sandbox, 1)) << crashed.Stderr();
        crashed.Signal(SIGKILL);
        ASSERT_EQ(crashed.WaitForExit(10s), -SIGKILL);
    }
    ASSERT_EQ(sandbox.Sockets().size(), 1u) << "the crash should have left its socket";

    AppProcess next(sandbox, {{"--verbose"}, {}, {}});
    ASSERT_TRUE(
        WaitUntil([&] { return next.Stderr().find("listening on") != std::string::npos; }, 30s))
        << next.Stderr();
    // It took the name over: a further start is handed to it.
    AppProcess probe(sandbox, {{}, {}, {}});
    EXPECT_EQ(probe.WaitForExit(30s), 0) << probe.Stderr();
    EXPECT_TRUE(next.Running()) << next.Stderr();
}

// A local client connected to the running copy's socket, whose reads give up after 15 s; -1
// when it could not connect.
int ConnectTo(const fs::path& socket) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const timeval limit{15, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whatever another local program sends, the running copy keeps serving real starts, and only
// the user can reach its socket.
TEST(SingleInstanceTest, ClientsThatSayNothingOrTooMuchBlockNoStart) {
    Sandbox sandbox;
    AppProcess first(sandbox, {{"--verbose"}, {}, {}});
    ASSERT_TRUE(WaitForSockets(sandbox, 1)) << first.Stderr();
    const fs::path socket = sandbox.Sockets().front();
    struct stat info {};
    ASSERT_EQ(::stat(socket.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0077, 0u) << "others may not connect";

    const int silent = ConnectTo(socket);
    const int flooding = ConnectTo(socket);
    const int wrong = ConnectTo(socket);
    ASSERT_GE(silent, 0);
    ASSERT_GE(flooding, 0);
    ASSERT_GE(wrong, 0);
    const std::string flood(1000, 'r');
    ::send(flooding, flood.data(), flood.size(), MSG_NOSIGNAL);
    ::send(wrong, "lower\n", 6, MSG_NOSIGNAL);
    // The wrong request is closed on without an answer.
    char answer[8] = {};
    EXPECT_EQ(::recv(wrong, answer, sizeof answer, 0), 0);

    AppProcess second(sandbox, {{}, {}, {}});
    EXPECT_EQ(second.WaitForExit(20s), 0) << second.Stderr();
    EXPECT_TRUE(first.Running()) << first.Stderr();
    // The silent one is let go after a while instead of being kept for ever.
    EXPECT_EQ(::recv(silent, answer, sizeof answer, 0), 0);
    for (int fd : {silent, flooding, wrong}) ::close(fd);
}

// What asks for the window: an earlier version's line alone (it waits for the answer without
// ending its request), today's with the desktop's activation token, and tokens that are not one,
// which still bring the window but are not passed on.
TEST(SingleInstanceTest, RequestsWithAndWithoutAnActivationTokenAreAnswered) {
    Sandbox sandbox;
    AppProcess first(sandbox, {{"--verbose"}, {}, {}});
    ASSERT_TRUE(WaitForSockets(sandbox, 1)) << first.Stderr();
    const fs::path socket = sandbox.Sockets().front();
    struct Case {
        const char* name;
        std::string request;
        bool endsRequest;
        const char* trace;  // what the running copy says of it
    };
    const std::vector<Case> cases = {
        {"an earlier version", "raise\n", false, "another start asks for the window\n"},
        {"no token", "raise\n", true, "another start asks for the window\n"},
        {"a token", "raise\ntoken tok-42\n", true, "with an activation token"},
        {"a token without its line end", "raise\ntoken tok-43", true, "with an activation token"},
        {"a space in the token", "raise\ntoken tok 44\n", true, "not one"},
        {"a control byte", "raise\ntoken tok\x01\n", true, "not one"},
        {"a token too long", "raise\ntoken " + std::string(257, 't') + "\n", true, "not one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = first.Stderr().size();
        const int fd = ConnectTo(socket);
        ASSERT_GE(fd, 0);
        ::send(fd, c.request.data(), c.request.size(), MSG_NOSIGNAL);
        if (c.endsRequest) ::shutdown(fd, SHUT_WR);
        char answer[8] = {};
        EXPECT_EQ(::recv(fd, answer, sizeof answer, MSG_WAITALL), 3);
        EXPECT_STREQ(answer, "ok\n");
        ::close(fd);
        EXPECT_TRUE(WaitUntil(
            [&] { return first.Stderr().find(c.trace, before) != std::string::npos; }, 10s))
            << first.Stderr().substr(before);
    }
    // A second start hands its token on.
    const size_t before = first.Stderr().size();
    AppProcess second(sandbox, {{}, {"XDG_ACTIVATION_TOKEN=tok-45"}, {}});
    EXPECT_EQ(second.WaitForExit(20s), 0) << second.Stderr();
    EXPECT_TRUE(WaitUntil(
        [&] {
            return first.Stderr().find("with an activation token", before) != std::string::npos;
        },
        10s));
}

// Starts at the same moment: the lock lets exactly one of them win.
TEST(SingleInstanceTest, SimultaneousStartsLeaveOneCopy) {
    Sandbox sandbox;
    std::vector<std::unique_ptr<AppProcess>> starts;
    for (int i = 0; i < 3; ++i) starts.push_back(std::make_unique<AppProcess>(sandbox, Start{}));
    const auto ended = [&] {
        return std::count_if(starts.begin(), starts.end(),
                             [](const auto& p) { return !p->Running(); });
    };
    ASSERT_TRUE(WaitUntil([&] { return ended() == 2; }, 40s));
    for (const auto& p : starts) {
        if (!p->Running()) {
            EXPECT_EQ(p->WaitForExit(0ms), 0) << p->Stderr();
        }
    }
    SleepBriefly();
    EXPECT_EQ(ended(), 2);
    EXPECT_EQ(sandbox.Sockets().size(), 1u);
}

}  // namespace

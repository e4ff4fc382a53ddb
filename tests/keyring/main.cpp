// gtest main for the keyring tests. Each test suite runs in a process of its own under
// dbus-run-session, on a private session bus whose configuration names no service folders: no
// keyring is started behind a test's back, so "none running" can happen, and a suite's keyring
// (a real one or our double) is the only one on its bus.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/TempDir.h"

extern char** environ;

namespace {

constexpr char kOnPrivateBus[] = "PLENKO_TEST_PRIVATE_BUS";

std::string BusConfiguration(const std::string& folder) {
    return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=)" +
           folder + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}

// Runs this program again under dbus-run-session; its exit status, or 1 when it did not run.
int RunOnPrivateBus(const std::string& config, const std::vector<std::string>& args) {
    std::vector<std::string> command = {"dbus-run-session", "--config-file=" + config, "--"};
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : command) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        std::fprintf(stderr, "cannot start dbus-run-session: %s\n", std::strerror(error));
        return 1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int RunEachSuiteOnItsOwnBus(const std::vector<std::string>& originalArgs) {
    testsupport::TempDir folder(false);
    const std::string config = folder.File("bus.conf");
    testsupport::WriteFile(config, BusConfiguration(folder.Path().string()));
    setenv(kOnPrivateBus, "1", 1);
    // The keyring library picks its backend by the desktop; on these buses it is the Secret
    // Service, whatever desktop runs the tests.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "KDE_SESSION_VERSION", "GNOME_DESKTOP_SESSION_ID"})
        unsetenv(name);

    // CTest names one test; run it as asked. Run by hand, each suite gets a bus of its own.
    if (GTEST_FLAG_GET(filter) != "*") return RunOnPrivateBus(config, originalArgs);
    int result = 0;
    const testing::UnitTest& tests = *testing::UnitTest::GetInstance();
    for (int i = 0; i < tests.total_test_suite_count(); ++i) {
        std::vector<std::string> args = originalArgs;
        args.push_back(std::string("--gtest_filter=") + tests.GetTestSuite(i)->name() + ".*");
        if (RunOnPrivateBus(config, args) != 0) result = 1;
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> originalArgs(argv, argv + argc);
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest does it at build time) needs no bus.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (std::getenv(kOnPrivateBus) == nullptr) return RunEachSuiteOnItsOwnBus(originalArgs);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

/*
 * Starts the test program again as a child of dbus-run-session, with a bus configuration written
 * for that run. The outer process runs no tests here: it prepares the environment, reads the
 * filter and the registered suites, and starts the children one after another. A variable set in
 * the environment tells a child that it is already on a private bus. The exit statuses are folded
 * into one result.
 */
#include "support/PrivateBus.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/Spawn.h"
#include "support/TempDir.h"

extern char** environ;

namespace testsupport {
namespace {

// Only its presence counts; the value is not read.
constexpr char kOnPrivateBus[] = "PLENKO_TEST_PRIVATE_BUS";

// The bus makes its socket inside `folder`. This text replaces the usual session configuration, so
// it has to allow sending and owning names itself; without the own rule no service could take its
// name.
std::string BusConfiguration(const std::string& folder, const std::string& serviceFolder) {
    std::string config =
        R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=)" +
        folder + R"(</listen>
  <auth>EXTERNAL</auth>
)";
    if (!serviceFolder.empty()) config += "  <servicedir>" + serviceFolder + "</servicedir>\n";
    config += R"(  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
    return config;
}

// Runs this program again under dbus-run-session; its exit status, or 1 when it did not run.
int RunOnPrivateBus(const std::string& config, const std::vector<std::string>& args) {
    // The double dash keeps the options of the test program from being read by dbus-run-session.
    // The first of `args` is the program to run.
    std::vector<std::string> command = {"dbus-run-session", "--config-file=" + config, "--"};
    command.insert(command.end(), args.begin(), args.end());
    const std::vector<char*> argv = PointersTo(command);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        std::fprintf(stderr, "cannot start dbus-run-session: %s\n", std::strerror(error));
        return 1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has no exit status and counts as 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

bool OnPrivateBus() {
    return std::getenv(kOnPrivateBus) != nullptr;
}

int RunSuitesOnPrivateBuses(const std::vector<std::string>& args,
                            const ServiceFolderFor& serviceFolder, bool eachTest) {
    // Holds the configurations and sockets until this function returns, by which time the children
    // have been waited for.
    const TempDir folder(false);
    int configs = 0;
    // The counter gives each run a file of its own: bus1.conf, bus2.conf and so on. An empty
    // serviceFolder function means no service folder.
    const auto configFor = [&](const std::string& suite) {
        const std::string config = folder.File("bus" + std::to_string(++configs) + ".conf");
        WriteFile(config, BusConfiguration(folder.Path().string(),
                                           serviceFolder ? serviceFolder(suite) : std::string()));
        return config;
    };
    // The children inherit this environment, so it must be changed before the first of them
    // starts.
    setenv(kOnPrivateBus, "1", 1);
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "KDE_SESSION_VERSION", "GNOME_DESKTOP_SESSION_ID", "WAYLAND_DISPLAY"})
        unsetenv(name);

    // CTest names one test ("Suite.Test"); run it as asked.
    const std::string filter = GTEST_FLAG_GET(filter);
    // The suite is the part before the first dot: "Suite.Test" asks for the services of "Suite".
    // The arguments go on unchanged, as they already hold the filter.
    if (filter != "*") return RunOnPrivateBus(configFor(filter.substr(0, filter.find('.'))), args);
    int result = 0;
    const testing::UnitTest& tests = *testing::UnitTest::GetInstance();
    for (int i = 0; i < tests.total_test_suite_count(); ++i) {
        const testing::TestSuite& suite = *tests.GetTestSuite(i);
        std::vector<std::string> names = {std::string(suite.name()) + ".*"};
        // Without eachTest a single "Suite.*" run covers the suite; with it, a suite of three
        // tests becomes three runs.
        if (eachTest) {
            names.clear();
            for (int j = 0; j < suite.total_test_count(); ++j)
                names.push_back(std::string(suite.name()) + "." + suite.GetTestInfo(j)->name());
        }
        for (const std::string& name : names) {
            std::vector<std::string> runArgs = args;
            runArgs.push_back("--gtest_filter=" + name);
            // A failure is remembered and the remaining runs still take place.
            if (RunOnPrivateBus(configFor(suite.name()), runArgs) != 0) result = 1;
        }
    }
    return result;
}

}  // namespace testsupport

// gtest main for the program's tests against desktop services. Each test suite runs in a
// process of its own under dbus-run-session, on a private session bus whose configuration names
// no service folders, so that nothing starts behind a test's back and "no notification service"
// can happen; and on a private X desktop (Xvfb with icewm and its XEmbed tray). Suites whose
// name begins with "Activatable" get a service folder that offers a notification service which
// the bus could start (it never is: the file names a program that only fails).
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DesktopFixture.h"
#include "XDesktop.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

constexpr char kOnPrivateBus[] = "PLENKO_TEST_PRIVATE_BUS";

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

// The bus configurations of this run: a plain one, and one whose bus could start a
// notification service.
struct Buses {
    testsupport::TempDir folder{false};
    std::string plain;
    std::string activatable;

    Buses() {
        plain = folder.File("bus.conf");
        testsupport::WriteFile(plain, BusConfiguration(folder.Path().string(), ""));
        const std::string services = folder.File("services");
        std::filesystem::create_directories(services);
        testsupport::WriteFile(services + "/org.freedesktop.Notifications.service",
                               "[D-BUS Service]\nName=org.freedesktop.Notifications\n"
                               "Exec=/bin/false\n");
        activatable = folder.File("bus-activatable.conf");
        testsupport::WriteFile(activatable, BusConfiguration(folder.Path().string(), services));
    }
    const std::string& For(const std::string& suite) const {
        return suite.rfind("Activatable", 0) == 0 ? activatable : plain;
    }
};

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
    const Buses buses;
    setenv(kOnPrivateBus, "1", 1);
    // What the desktop running the tests says of itself would choose Qt's desktop theme.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "KDE_SESSION_VERSION", "GNOME_DESKTOP_SESSION_ID", "WAYLAND_DISPLAY"})
        unsetenv(name);

    // CTest names one test ("Suite.Test"); run it as asked. Run by hand, each suite gets a bus
    // of its own.
    const std::string filter = GTEST_FLAG_GET(filter);
    if (filter != "*") return RunOnPrivateBus(buses.For(filter), originalArgs);
    int result = 0;
    const testing::UnitTest& tests = *testing::UnitTest::GetInstance();
    for (int i = 0; i < tests.total_test_suite_count(); ++i) {
        const std::string suite = tests.GetTestSuite(i)->name();
        std::vector<std::string> args = originalArgs;
        args.push_back("--gtest_filter=" + suite + ".*");
        if (RunOnPrivateBus(buses.For(suite), args) != 0) result = 1;
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> originalArgs(argv, argv + argc);
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest does it at build time) needs neither bus nor desktop.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (std::getenv(kOnPrivateBus) == nullptr) return RunEachSuiteOnItsOwnBus(originalArgs);

    std::unique_ptr<desktoptest::XDesktop> desktop;
    try {
        desktop = std::make_unique<desktoptest::XDesktop>();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "no X desktop for the tests: %s\n", error.what());
        return 1;
    }
    qputenv("DISPLAY", desktop->Display().c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_FONT_DPI", "96");
    qputenv("XDG_RUNTIME_DIR", desktop->Folder("runtime").c_str());
    int result = 1;
    {
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        desktoptest::SetDisplay(desktop->Display());
        result = RUN_ALL_TESTS();
    }
    desktop.reset();
    return result;
}

// The host of the accessibility tests: each test suite runs on a private session bus of its own
// (support/PrivateBus) with the desktop's accessibility bus on it (at-spi2-core's launcher,
// which starts the bus and its registry), on a private X desktop (Xvfb with icewm). Suites
// whose name begins with "InProcess" read this very process, so its Qt joins that bus.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "support/PrivateBus.h"
#include "support/Spawn.h"
#include "support/desktop/DesktopHost.h"

namespace {

const char* const kLauncher = "/usr/libexec/at-spi-bus-launcher";

class AccessHost : public desktoptest::DesktopHost {
public:
    ~AccessHost() override {
        if (launcher_ <= 0) return;
        kill(launcher_, SIGTERM);
        waitpid(launcher_, nullptr, 0);
    }

    std::optional<int> Prepare(const std::vector<std::string>& args) override {
        if (!testsupport::OnPrivateBus()) return testsupport::RunSuitesOnPrivateBuses(args);
        if (const auto status = DesktopHost::Prepare(args)) return status;
        if (!StartAccessibilityBus()) return 1;
        for (const std::string& arg : args) {
            if (arg.find("filter=InProcess") != std::string::npos)
                qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", QByteArray("1"));
        }
        return std::nullopt;
    }

private:
    // The launcher puts the bus's socket under XDG_RUNTIME_DIR, which is the desktop's own.
    bool StartAccessibilityBus() {
        std::vector<std::string> argv = {kLauncher, "--launch-immediately"};
        std::vector<std::string> env = testsupport::CurrentEnvironment();
        const testsupport::ShellSignals shell;
        launcher_ = -1;
        if (posix_spawn(&launcher_, kLauncher, nullptr, shell.Get(),
                        testsupport::PointersTo(argv).data(),
                        testsupport::PointersTo(env).data()) != 0) {
            std::fprintf(stderr, "cannot start %s (at-spi2-core)\n", kLauncher);
            launcher_ = -1;
            return false;
        }
        // Its socket is "bus", or "bus_N" for display :N.
        const std::filesystem::path folder =
            std::filesystem::path(qEnvironmentVariable("XDG_RUNTIME_DIR").toStdString()) / "at-spi";
        for (int i = 0; i < 200; ++i) {
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
                if (entry.path().filename().string().rfind("bus", 0) == 0) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::fprintf(stderr, "the accessibility bus never came up in %s\n", folder.c_str());
        return false;
    }

    pid_t launcher_ = -1;
};

const testsupport::RegisterQtTestHost<AccessHost> registered;

}  // namespace

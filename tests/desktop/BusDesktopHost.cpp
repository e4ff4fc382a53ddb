// The host of the program's tests against desktop services: each test suite runs on a private
// session bus of its own (support/PrivateBus) and on a private X desktop (DesktopHost: Xvfb with
// icewm and its XEmbed tray). Suites whose name begins with "Activatable" get a service folder
// that offers a notification service the bus could start; it never is, as the file names a
// program that only fails.
#include <filesystem>

#include "support/PrivateBus.h"
#include "support/TempDir.h"
#include "support/desktop/DesktopHost.h"

namespace {

class BusDesktopHost : public desktoptest::DesktopHost {
public:
    std::optional<int> Prepare(const std::vector<std::string>& args) override {
        if (!testsupport::OnPrivateBus()) return RunOnBuses(args);
        return DesktopHost::Prepare(args);
    }

private:
    static int RunOnBuses(const std::vector<std::string>& args) {
        const testsupport::TempDir folder(false);
        const std::string services = folder.File("services");
        std::filesystem::create_directories(services);
        testsupport::WriteFile(services + "/org.freedesktop.Notifications.service",
                               "[D-BUS Service]\nName=org.freedesktop.Notifications\n"
                               "Exec=/bin/false\n");
        return testsupport::RunSuitesOnPrivateBuses(args, [&](const std::string& suite) {
            return suite.rfind("Activatable", 0) == 0 ? services : std::string();
        });
    }
};

const testsupport::RegisterQtTestHost<BusDesktopHost> registered;

}  // namespace

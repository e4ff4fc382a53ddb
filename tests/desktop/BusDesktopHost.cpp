// The host of the program's tests against desktop services: each test suite runs on a private
// session bus of its own (support/PrivateBus) and on a private X desktop (Xvfb with icewm and
// its XEmbed tray). Suites whose name begins with "Activatable" get a service folder that offers
// a notification service the bus could start; it never is, as the file names a program that
// only fails.
#include <QtGlobal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>

#include "DesktopFixture.h"
#include "XDesktop.h"
#include "support/PrivateBus.h"
#include "support/QtTestMain.h"
#include "support/TempDir.h"

namespace {

class BusDesktopHost : public testsupport::QtTestHost {
public:
    std::optional<int> Prepare(const std::vector<std::string>& args) override {
        if (!testsupport::OnPrivateBus()) return RunOnBuses(args);
        try {
            desktop_ = std::make_unique<desktoptest::XDesktop>();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "no X desktop for the tests: %s\n", error.what());
            return 1;
        }
        qputenv("DISPLAY", desktop_->Display().c_str());
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("XDG_RUNTIME_DIR", desktop_->Folder("runtime").c_str());
        desktoptest::SetDisplay(desktop_->Display());
        return std::nullopt;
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

    std::unique_ptr<desktoptest::XDesktop> desktop_;
};

const testsupport::RegisterQtTestHost<BusDesktopHost> registered;

}  // namespace

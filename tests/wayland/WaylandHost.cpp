#include "wayland/WaylandHost.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QtGlobal>
#include <cstdio>
#include <exception>
#include <memory>

#include "support/PrivateBus.h"
#include "support/QtTestMain.h"

namespace waylandtest {
namespace {

std::unique_ptr<WestonDesktop>& TheDesktop() {
    static std::unique_ptr<WestonDesktop> desktop;
    return desktop;
}

bool WaylandPlatformInstalled() {
    return QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                             QStringLiteral("/platforms/libqwayland-generic.so"));
}

class WaylandHost : public testsupport::QtTestHost {
public:
    std::optional<int> Prepare(const std::vector<std::string>& args) override {
        // The tests skip, on the offscreen platform.
        if (!WestonDesktop::Installed() || !WaylandPlatformInstalled()) return std::nullopt;
        // Each test on a weston of its own: in one weston, windows of a test after one that
        // minimised and brought back a window were seen to stay on the screen at a minimise.
        if (!testsupport::OnPrivateBus())
            return testsupport::RunSuitesOnPrivateBuses(args, {}, true);
        try {
            TheDesktop() = std::make_unique<WestonDesktop>();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "no Wayland desktop for the tests: %s\n", error.what());
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "wayland");
        qputenv("WAYLAND_DISPLAY", TheDesktop()->Socket().c_str());
        qputenv("XDG_RUNTIME_DIR", TheDesktop()->RuntimeFolder().c_str());
        qunsetenv("DISPLAY");
        return std::nullopt;
    }
    ~WaylandHost() override { TheDesktop().reset(); }
};

const testsupport::RegisterQtTestHost<WaylandHost> registered;

}  // namespace

WestonDesktop* Desktop() {
    return TheDesktop().get();
}

}  // namespace waylandtest

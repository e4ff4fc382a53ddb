#include "support/desktop/DesktopHost.h"

#include <QtGlobal>
#include <cstdio>
#include <exception>

#include "support/desktop/DesktopFixture.h"

namespace desktoptest {

std::optional<int> DesktopHost::Prepare(const std::vector<std::string>&) {
    try {
        desktop_ = std::make_unique<XDesktop>();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "no X desktop for the tests: %s\n", error.what());
        return 1;
    }
    qputenv("DISPLAY", desktop_->Display().c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (!XDesktop::Scale().empty()) qputenv("QT_SCALE_FACTOR", XDesktop::Scale().c_str());
    qputenv("XDG_RUNTIME_DIR", desktop_->Folder("runtime").c_str());
    // Without a session bus of its own (dbus-run-session), libdbus would start one through the
    // X server and leave it running: point it at nothing instead.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        const std::string nowhere = "unix:path=" + desktop_->Folder("no-bus");
        qputenv("DBUS_SESSION_BUS_ADDRESS", nowhere.c_str());
    }
    SetDisplay(desktop_->Display());
    HostDesktop() = desktop_.get();
    return std::nullopt;
}

}  // namespace desktoptest

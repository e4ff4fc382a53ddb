// gtest main for the tests on a real X desktop: starts a private Xvfb with icewm, points the
// program at it on Qt's xcb platform, and stops both at the end.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <exception>
#include <memory>

#include "DesktopFixture.h"
#include "XDesktop.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest does it at build time) needs no desktop.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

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
    // Without a session bus of its own (dbus-run-session), libdbus would start one through the
    // X server and leave it running: point it at nothing instead.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        const std::string nowhere = "unix:path=" + desktop->Folder("no-bus");
        qputenv("DBUS_SESSION_BUS_ADDRESS", nowhere.c_str());
    }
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

// Shared set-up of the tests on the X desktop that main.cpp starts: a fresh current folder with
// its own key file, a clean state, a browser recorder, and a probe that reads the X server on a
// connection of its own.
#pragma once

#include <gtest/gtest.h>

#include <QWidget>
#include <chrono>
#include <string>
#include <vector>

#include "api/PlenkoAPIUnit.h"
#include "i18n/LocalizedForms.h"
#include "platform/Browser.h"
#include "platform/SecretProtection.h"
#include "support/BrowserRecorder.h"
#include "support/CleanWindowState.h"
#include "support/TempDir.h"
#include "support/Wait.h"
#include "support/desktop/XDesktop.h"
#include "support/desktop/XProbe.h"
#include "worker/TBackgroundWorker.h"

namespace desktoptest {

inline std::string& DisplayName() {
    static std::string display;
    return display;
}
inline void SetDisplay(const std::string& display) {
    DisplayName() = display;
}
// The desktop the host started, for the tests that run under another window manager.
inline XDesktop*& HostDesktop() {
    static XDesktop* desktop = nullptr;
    return desktop;
}

// Long enough for a loaded two-core machine; the waits poll, so a quick desktop is not slowed.
constexpr std::chrono::milliseconds kPatience{20000};

// Runs Qt's event loop until the condition holds or the time is up.
using testsupport::WaitUntil;

inline xcb_window_t XId(QWidget* window) {
    return static_cast<xcb_window_t>(window->winId());
}

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(probe.Connected()) << DisplayName();
        platform::SetSecretKeyFileForTesting(dir.File("secret.key"));
        testsupport::RecordOpenedUrls(opened);
    }

    void TearDown() override {
        {
            plenko::TransferAbortScope abortTransfers;
            worker::TBackgroundWorker::JoinAllAndDropCompletions();
        }
    }

    // Shows the window and waits until the window manager holds it.
    void ShowManaged(QWidget* window) {
        window->show();
        ASSERT_TRUE(WaitUntil([&] { return probe.Managed(XId(window)); }, kPatience))
            << window->objectName().toStdString() << " never reached the window manager";
    }

    // The manager takes a window first and writes its own view of the states just after.
    bool WaitForStates(xcb_window_t window, const std::vector<std::string>& states,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
        return WaitUntil(
            [&] {
                for (const std::string& state : states) {
                    if (!probe.HasState(window, state)) return false;
                }
                return true;
            },
            limit);
    }

    testsupport::CleanWindowState clean;
    testsupport::TempDir dir;
    XProbe probe{DisplayName()};
    std::vector<std::string> opened;
};

}  // namespace desktoptest

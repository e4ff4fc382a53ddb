// The program's five windows on the suite's weston, and what the user sees of them: the
// compositor's screenshot.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "api/PlenkoAPIUnit.h"
#include "platform/SecretProtection.h"
#include "support/BrowserRecorder.h"
#include "support/CleanWindowState.h"
#include "support/TempDir.h"
#include "support/Wait.h"
#include "ui/AppWindows.h"
#include "wayland/WaylandHost.h"
#include "worker/TBackgroundWorker.h"

namespace waylandtest {

using testsupport::WaitUntil;
// Long enough for a loaded machine; the waits poll, so a quick desktop is not slowed.
constexpr std::chrono::milliseconds kPatience{20000};

class AppOnWaylandTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Desktop())
            GTEST_SKIP() << "weston (with weston-screenshooter) or Qt's Wayland platform "
                            "(qt6-wayland) is not installed";
        platform::SetSecretKeyFileForTesting(dir.File("secret.key"));
        testsupport::RecordOpenedUrls(opened);
        // Loads the window starts by itself fail at once instead of reaching out.
        plenko::User.Url = "http://127.0.0.1:1";
        windows = std::make_unique<AppWindows>();
    }

    void TearDown() override {
        windows.reset();
        plenko::TransferAbortScope abortTransfers;
        worker::TBackgroundWorker::JoinAllAndDropCompletions();
    }

    TMainForm& main() { return windows->main; }

    // What the screen shows besides the background, in pixels.
    int Covered() { return WestonDesktop::CoveredPixels(Desktop()->Screenshot()); }
    // The main window on the screen, as the only window there: at least most of its area.
    bool MainOnScreen() { return Covered() >= main().width() * main().height() * 3 / 4; }
    bool ScreenEmpty() { return Covered() == 0; }

    // True when the screen stays empty for a while: a window the compositor took off the
    // screen, and the program does not bring back by itself.
    bool StaysEmpty() {
        if (!WaitUntil([&] { return ScreenEmpty(); }, kPatience)) return false;
        QTest::qWait(500);
        return ScreenEmpty();
    }

    testsupport::CleanWindowState clean;
    testsupport::TempDir dir;
    std::vector<std::string> opened;
    std::unique_ptr<AppWindows> windows;
};

}  // namespace waylandtest

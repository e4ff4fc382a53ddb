// The program's five windows on the private X desktop, and what the tests of its tray and its
// announcements do with them: the main window shown, minimised to the tray, and fed first-page
// lists as the synchronisation would.
#pragma once

#include <QSystemTrayIcon>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "api/PlenkoAPIUnit.h"
#include "support/DriveWindows.h"
#include "support/desktop/DesktopFixture.h"
#include "ui/AppWindows.h"

namespace desktoptest {

const std::string kHiddenState = "_NET_WM_STATE_HIDDEN";

class AppOnDesktopTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        // Loads the window starts by itself fail at once instead of reaching out.
        plenko::User.Url = "http://127.0.0.1:1";
        windows = std::make_unique<AppWindows>();
    }
    void TearDown() override {
        windows.reset();
        DesktopTest::TearDown();
    }

    TMainForm& main() { return windows->main; }
    QSystemTrayIcon* Tray() { return main().findChild<QSystemTrayIcon*>("TrayIconMain"); }

    // Signed in as far as the window is concerned: shown, its tray icon up.
    void ShowMain() {
        ShowManaged(&main());
        ASSERT_TRUE(Tray()->isVisible());
    }

    // The title-bar minimise: the manager minimises the window, which then goes on to the tray
    // and off the screen. Asked of the manager, not of Qt: a minimise the program asks for
    // itself may still be on its way to the manager when the window is hidden, and a busy
    // manager then minimises the window again when it comes back.
    void MinimiseToTray() {
        probe.Iconify(XId(&main()));
        ASSERT_TRUE(WaitUntil(
            [&] {
                return !probe.Viewable(XId(&main())) && !main().isVisible() &&
                       main().MinimisedToTray();
            },
            kPatience));
        QTest::qWait(300);
        ASSERT_TRUE(main().MinimisedToTray());
    }

    // In view as the user sees it: mapped, not minimised, in the task bar.
    bool MainInView() {
        const xcb_window_t id = XId(&main());
        return probe.Viewable(id) && !probe.HasState(id, kHiddenState) && probe.InTaskBar(id);
    }

    // A first-page list of tab as the synchronisation brings it.
    void ShowList(plenko::BrowseType tab, const std::vector<int>& ids) {
        plenko::TDataResult result = testsupport::FirstPage(tab, ids);
        main().ShowTabData(&result, tab);
    }

    std::unique_ptr<AppWindows> windows;
};

}  // namespace desktoptest

// A private X desktop for one test program: Xvfb on a free display with a window manager on it,
// icewm (a task bar and an XEmbed tray) unless asked for openbox (the manager of LXDE and LXQt
// sessions, with neither of its own). Both stop with this object, or with the test program if
// it dies first. The screen is 1280 x 800 unless PLENKO_TEST_SCREEN says otherwise, as
// "1024x600", or "1366x768@1.25" for a screen the program scales by 125 %.
#pragma once

#include <sys/types.h>

#include <string>

#include "support/TempDir.h"

namespace desktoptest {

enum class WindowManager { Icewm, Openbox };

// "icewm", "openbox": for logs and test names.
std::string NameOf(WindowManager manager);

class XDesktop {
public:
    // Returns once the window manager owns the screen and has published the work area. Throws
    // std::runtime_error, with what the two programs printed, when either does not come up.
    explicit XDesktop(WindowManager manager = WindowManager::Icewm);
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    // ":N", for DISPLAY.
    const std::string& Display() const { return display_; }
    // A folder of the desktop's own, for XDG_RUNTIME_DIR and the like.
    std::string Folder(const std::string& name) const;

    WindowManager Manager() const { return kind_; }
    // Stops the running window manager and starts the other on the same screen, returning as
    // the constructor does; nothing when that one already runs. The windows it held go back
    // to the root, so switch before showing any.
    void UseWindowManager(WindowManager manager);

    // From PLENKO_TEST_SCREEN: "1280x800" and the like, and the scale ("1.25"; empty: none).
    static std::string ScreenSize();
    static std::string Scale();

private:
    void StartServer();
    void StartWindowManager();
    void WaitForWindowManager();
    std::string ManagerLog() const;
    std::string Logs() const;
    void Stop();

    testsupport::TempDir dir_{false};
    std::string display_;
    pid_t server_ = -1;
    WindowManager kind_;
    pid_t manager_ = -1;
};

}  // namespace desktoptest

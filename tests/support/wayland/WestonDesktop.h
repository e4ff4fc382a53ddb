// A private Wayland desktop for tests: Debian's weston on its headless back end, with its
// desktop shell (no task bar, no tray) on a plain background, a runtime folder and a socket of
// its own. What the user would see is read from the compositor: a screenshot through weston's
// screenshooter. Weston stops with this object, or with the test program if it dies first.
#pragma once

#include <sys/types.h>

#include <QColor>
#include <QImage>
#include <string>

#include "support/TempDir.h"

namespace waylandtest {

class WestonDesktop {
public:
    // The screen's size and the background's colour, which no window of the program paints
    // in a large area.
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;
    static QColor Background() { return QColor(0x20, 0x40, 0x60); }

    // False when weston or its screenshooter is not installed: the tests then skip.
    static bool Installed();

    // Returns once the compositor answers on its socket. Throws std::runtime_error, with
    // weston's log, when it does not come up.
    WestonDesktop();
    ~WestonDesktop();
    WestonDesktop(const WestonDesktop&) = delete;
    WestonDesktop& operator=(const WestonDesktop&) = delete;

    // For WAYLAND_DISPLAY and XDG_RUNTIME_DIR.
    const std::string& Socket() const { return socket_; }
    std::string RuntimeFolder() const { return dir_.File("runtime"); }

    // The whole screen as the compositor shows it; a null image when the shot fails.
    QImage Screenshot() const;
    // How many pixels of the screen show something other than the background.
    static int CoveredPixels(const QImage& shot);

    std::string Log() const;

private:
    testsupport::TempDir dir_{false};
    std::string socket_;
    pid_t weston_ = -1;
};

}  // namespace waylandtest

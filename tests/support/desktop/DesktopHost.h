// The host of the tests on a real X desktop: before the QApplication exists, starts a private
// Xvfb with icewm and points the program at it on Qt's xcb platform; both stop once the
// application is gone. Hosts that need more around the desktop derive from it.
#pragma once

#include <memory>

#include "support/QtTestMain.h"
#include "support/desktop/XDesktop.h"

namespace desktoptest {

class DesktopHost : public testsupport::QtTestHost {
public:
    std::optional<int> Prepare(const std::vector<std::string>& args) override;

private:
    std::unique_ptr<XDesktop> desktop_;
};

}  // namespace desktoptest

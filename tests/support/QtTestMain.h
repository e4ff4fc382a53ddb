// The one main of the Qt test programs (library plenko_qt_test_main): GoogleTest, then a
// QApplication on the offscreen platform with fixed DPI that stays up when its last window
// closes, the tests, and the workers joined before the application goes. A program that needs
// more around its tests (a real X desktop, a private session bus) registers a host.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class QtTestHost {
public:
    virtual ~QtTestHost() = default;
    // Called before the QApplication exists, unless the tests are only listed. `args` is the
    // command line as given, GoogleTest's flags included. Starts what the tests need and sets
    // Qt's environment; returns the status to end the program with instead of running the tests
    // in this process, or nothing to go on. The host lives until the QApplication is gone.
    virtual std::optional<int> Prepare(const std::vector<std::string>& args) = 0;
};

// Registers the program's host; at most one. For a static initializer: see RegisterQtTestHost.
void SetQtTestHost(std::unique_ptr<QtTestHost> host);

template <typename Host>
struct RegisterQtTestHost {
    RegisterQtTestHost() { SetQtTestHost(std::make_unique<Host>()); }
};

}  // namespace testsupport

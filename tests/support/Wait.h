// The one wait of the tests: poll a condition until it holds or the time is up. Between polls
// the program gets on with its own work: in a Qt test program (plenko_qt_test_main) a pass of
// Qt's event loop, so that replies, timers and the window manager's events arrive while the
// test waits; in a program without one (the tests that start the real program as a process) a
// plain sleep.
#pragma once

#include <chrono>
#include <functional>

namespace testsupport {

// Returns the condition's last answer; true at once, with no pause, when it already holds.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// What runs between polls: given the time left, it returns within that time. The Qt test main
// sets a pass of Qt's event loop while its QApplication lives; nullptr brings the sleep back.
using WaitPause = void (*)(std::chrono::milliseconds left);
void SetWaitPause(WaitPause pause);

}  // namespace testsupport

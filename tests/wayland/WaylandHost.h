// The host of the tests on a Wayland desktop: each test runs on a private session bus of its own
// (support/PrivateBus) and on a weston of its own (support/wayland/WestonDesktop), the program on
// Qt's Wayland platform. Without weston or Qt's Wayland platform the tests skip.
#pragma once

#include "support/wayland/WestonDesktop.h"

namespace waylandtest {

// The test's desktop; null when weston or Qt's Wayland platform is not installed.
WestonDesktop* Desktop();

}  // namespace waylandtest

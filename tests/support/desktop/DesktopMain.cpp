// The window-state tests run on the private X desktop that DesktopHost starts.
#include "support/desktop/DesktopHost.h"

namespace {

const testsupport::RegisterQtTestHost<desktoptest::DesktopHost> registered;

}  // namespace

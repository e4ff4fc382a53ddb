// Brings a top-level window back before the user: normal state, shown, raised and activated.
#pragma once

class QWidget;

namespace widgets {

// On Wayland a client cannot undo a minimise (xdg-shell has a request to minimise and none to
// restore), so a window that is shown but not active there is taken off the screen and mapped
// again: the compositor shows it as a new window in the normal state.
void BringBack(QWidget* window);

// True on Qt's Wayland platforms.
bool OnWayland();

}  // namespace widgets

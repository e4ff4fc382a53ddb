// What the window manager reads about our windows on X11: which ones stay out of the task bar
// and the pager, and which dialog belongs to which window. Qt has no flag for these on a normal
// window, so they are set through libxcb; on other platforms nothing happens. And where windows
// really are, in the server's own pixels: at a fractional scale Qt's logical pixels fall
// between them, and its idea of a framed window's place can be off by the frame.
#pragma once

#include <QRect>
#include <optional>

class QWidget;

namespace x11state {

// True when the windows live on an X server (Qt's xcb platform).
bool OnX11();

// Keeps a top-level window out of the task bar and the pager. Call it on every show: window
// managers drop the state of a window once it is hidden (withdrawn). Before the window is
// mapped the state goes into its property, merged with the states already there; a window the
// manager already holds gets it by a request to the manager instead.
void KeepOutOfTaskbar(QWidget* window);

// Before each display of a dialog: makes it transient for the window that opens it (or for
// none when that window is hidden) and keeps it out of the task bar, so that it shows no
// entry of its own whichever window opened it.
void TieToOpener(QWidget* dialog, QWidget* opener);

// The work area (_NET_WORKAREA) within the window's screen, in the server's pixels.
std::optional<QRect> NativeWorkArea(const QWidget* window);
// The window's outer rectangle (its frame, once the manager has framed it), in the server's
// pixels; nothing while the window has no place on the server.
std::optional<QRect> NativeFrame(const QWidget* window);
// Puts an unmanaged window's right edge on the work area's right edge, and, with bottom, its
// bottom edge on the work area's bottom, in the server's pixels. False where that is not done.
bool AlignToWorkAreaCorner(QWidget* window, bool bottom);

}  // namespace x11state

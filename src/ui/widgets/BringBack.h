// Brings a top-level window back before the user: normal state, shown, raised and activated.
#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

namespace widgets {

// On Wayland a client cannot undo a minimise (xdg-shell has a request to minimise and none to
// restore), so a window that is shown but not active there is taken off the screen and mapped
// again: the compositor shows it as a new window in the normal state. activationToken is what the
// desktop handed over with the user's request (a second start, a click on a notice); empty for
// none.
void BringBack(QWidget* window, const QString& activationToken = {});

// An activation token as desktops make them: 1 to 256 printable ASCII characters, no spaces.
// Whatever else arrives in its place (from another start, from the bus) is not passed on.
bool ValidActivationToken(const QByteArray& token);

// True on Qt's Wayland platforms.
bool OnWayland();

}  // namespace widgets

// Reads what the X server and the window manager hold about windows, through a connection of
// its own: the program's own Qt connection is never asked, so nothing here trusts Qt's flags.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace desktoptest {

struct XRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class XProbe {
public:
    explicit XProbe(const std::string& display);
    ~XProbe();
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;

    bool Connected() const { return connection_ != nullptr; }
    xcb_window_t Root() const { return root_; }

    xcb_atom_t Atom(const std::string& name);
    xcb_window_t SelectionOwner(const std::string& selection);

    bool OverrideRedirect(xcb_window_t window);
    // True while the window is mapped and all its ancestors are.
    bool Viewable(xcb_window_t window);
    // The names of the window's _NET_WM_STATE atoms.
    std::vector<std::string> NetWmState(xcb_window_t window);
    bool HasState(xcb_window_t window, const std::string& state);
    xcb_window_t TransientFor(xcb_window_t window);
    // _NET_WM_PID: the process that owns the window; 0 when it has not said.
    uint32_t Pid(xcb_window_t window);
    // _NET_WM_NAME, the title the manager shows.
    std::string Title(xcb_window_t window);
    // The windows the manager holds (_NET_CLIENT_LIST on the root), which its task bar lists
    // unless they ask to be skipped; icewm lists transient dialogs as well by default.
    std::vector<xcb_window_t> ClientList();
    bool Managed(xcb_window_t window);
    bool InTaskBar(xcb_window_t window);
    // The managed windows of a process that are on the screen.
    std::vector<xcb_window_t> ShownWindowsOf(uint32_t pid);
    // The windows of a process that a tray has docked: on the screen inside another program's
    // window, and not managed (Qt's tray icons are override-redirect).
    std::vector<xcb_window_t> DockedWindowsOf(uint32_t pid);
    // _NET_ACTIVE_WINDOW: the window the manager has given the focus; none when it has not said.
    xcb_window_t ActiveWindow();
    // The window's outer rectangle in root coordinates.
    XRect RootGeometry(xcb_window_t window);
    // _NET_WORKAREA of the first desktop; empty when the manager has not set it.
    XRect WorkArea();
    // The root's children from bottom to top, and the child of the root that holds a window
    // (its frame when the manager has reparented it).
    std::vector<xcb_window_t> StackingOrder();
    xcb_window_t TopLevel(xcb_window_t window);
    // True when a's top-level lies above b's in the stacking order.
    bool Above(xcb_window_t a, xcb_window_t b);

    // A bare override-redirect window of another program, mapped on top at the given place.
    xcb_window_t MapOtherWindow(const XRect& place);
    void RaiseToTop(xcb_window_t window);
    // Asks the manager to minimise a window, as its title bar, a pager or xdotool does: the
    // program only learns of it from the manager's answer.
    void Iconify(xcb_window_t window);
    void Destroy(xcb_window_t window);
    // Puts the pointer at a place on the screen, as the user's hand does; nothing moves it
    // afterwards unless asked.
    void WarpPointer(int x, int y);

private:
    std::vector<uint32_t> Property32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
    void Sync();

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};

}  // namespace desktoptest

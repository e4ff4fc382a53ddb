/*
 * Asks the X server about windows, and changes a few things there, over an xcb connection of its
 * own. A query sends its request and waits for the reply at once; Property32 does this for the
 * window manager's hints, on which the states, client list, active window, work area and process
 * ids rest. Without a connection, or when the reply is missing, queries return an empty or "none"
 * value. The methods that change something end with Sync, so that the server has handled their
 * requests before they return.
 */
#include "support/desktop/XProbe.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace desktoptest {
namespace {

// xcb allocates replies with malloc, so they need free, not delete. A null reply, which is how a
// failed request shows up here, is never passed to it.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

}  // namespace

XProbe::XProbe(const std::string& display) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.c_str(), &screenNumber);
    // xcb_connect returns an object even when it fails; the error shows only in has_error, and the
    // object still has to be disconnected.
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection) xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Walks to the screen named in the display string, number 2 for ":1.2"; `rem` reaches 0 if the
    // server has no such screen.
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    root_ = screens.data->root;
}

XProbe::~XProbe() {
    if (connection_) xcb_disconnect(connection_);
}

xcb_atom_t XProbe::Atom(const std::string& name) {
    if (!connection_) return XCB_ATOM_NONE;
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<uint16_t>(name.size()), name.c_str()),
        nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

xcb_window_t XProbe::SelectionOwner(const std::string& selection) {
    if (!connection_) return XCB_WINDOW_NONE;
    Reply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, Atom(selection)), nullptr));
    return reply ? reply->owner : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

std::vector<uint32_t> XProbe::Property32(xcb_window_t window, xcb_atom_t property,
                                         xcb_atom_t type) {
    std::vector<uint32_t> values;
    if (!connection_) return values;
    // Reads without deleting, from the start, at most 4096 values of 32 bits; a longer list is cut
    // there.
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, type, 0, 4096), nullptr));
    // A property that is not set comes back with format 0, and one of another type with its real
    // type; both count as empty.
    if (!reply || reply->format != 32 || reply->type != type) return values;
    const auto* begin = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    values.assign(begin, begin + reply->value_len);
    return values;
}

bool XProbe::OverrideRedirect(xcb_window_t window) {
    if (!connection_) return false;
    Reply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr));
    // A window that is already gone gives a null reply and so false.
    return reply && reply->override_redirect;
}

bool XProbe::Viewable(xcb_window_t window) {
    if (!connection_) return false;
    Reply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr));
    // Viewable means that the window and all its ancestors are mapped; a mapped window inside an
    // unmapped frame does not count.
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::vector<std::string> XProbe::NetWmState(xcb_window_t window) {
    std::vector<std::string> names;
    // Needs no connection check of its own: without one the list is empty and the loop body does
    // not run.
    for (uint32_t atom : Property32(window, Atom("_NET_WM_STATE"), XCB_ATOM_ATOM)) {
        Reply<xcb_get_atom_name_reply_t> reply(
            xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr));
        if (!reply) continue;
        // The name in the reply has no terminating null, hence the explicit length.
        names.emplace_back(xcb_get_atom_name_name(reply.get()),
                           static_cast<size_t>(xcb_get_atom_name_name_length(reply.get())));
    }
    return names;
}

bool XProbe::HasState(xcb_window_t window, const std::string& state) {
    const std::vector<std::string> states = NetWmState(window);
    return std::find(states.begin(), states.end(), state) != states.end();
}

xcb_window_t XProbe::TransientFor(xcb_window_t window) {
    const auto values = Property32(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
    return values.empty() ? static_cast<xcb_window_t>(XCB_WINDOW_NONE) : values.front();
}

std::vector<xcb_window_t> XProbe::ClientList() {
    return Property32(root_, Atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
}

bool XProbe::Managed(xcb_window_t window) {
    const auto clients = ClientList();
    return std::find(clients.begin(), clients.end(), window) != clients.end();
}

// Judged by the hints alone, so it can be true under a window manager that shows no task bar.
bool XProbe::InTaskBar(xcb_window_t window) {
    return Managed(window) && !HasState(window, "_NET_WM_STATE_SKIP_TASKBAR");
}

// Starts from the client list, so a visible window the manager does not list is left out. Pid
// gives 0 for a window without the property, so `pid` should not be 0.
std::vector<xcb_window_t> XProbe::ShownWindowsOf(uint32_t pid) {
    std::vector<xcb_window_t> windows;
    for (xcb_window_t window : ClientList()) {
        if (Pid(window) == pid && Viewable(window)) windows.push_back(window);
    }
    return windows;
}

// Finds visible windows of the process that sit inside another window without being managed, such
// as icons in a tray. It walks the whole window tree from the root, using `pending` as a stack.
std::vector<xcb_window_t> XProbe::DockedWindowsOf(uint32_t pid) {
    std::vector<xcb_window_t> found;
    const std::vector<xcb_window_t> managed = ClientList();
    std::vector<xcb_window_t> pending = {root_};
    while (!pending.empty() && connection_) {
        const xcb_window_t parent = pending.back();
        pending.pop_back();
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, parent), nullptr));
        // A window can vanish between being listed and being asked about; its branch is skipped.
        if (!tree) continue;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        for (int i = 0; i < count; ++i) {
            const xcb_window_t child = children[i];
            // Queued before the tests below, so that the search also goes on beneath windows that
            // do not match.
            pending.push_back(child);
            if (parent == root_ || Pid(child) != pid || !Viewable(child)) continue;
            // A managed window may sit inside the manager's frame and so also have a parent other
            // than the root; the client list tells it apart.
            if (std::find(managed.begin(), managed.end(), child) == managed.end())
                found.push_back(child);
        }
    }
    return found;
}

xcb_window_t XProbe::ActiveWindow() {
    const auto active = Property32(root_, Atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    return active.empty() ? static_cast<xcb_window_t>(XCB_WINDOW_NONE) : active.front();
}

XRect XProbe::RootGeometry(xcb_window_t window) {
    XRect rect;
    if (!connection_) return rect;
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    // The geometry's own position is relative to the parent, so the corner is translated to the
    // root instead: a window at 4,24 in a frame at 100,100 gives 104,124.
    Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    if (!geometry || !origin) return rect;
    rect.x = origin->dst_x;
    rect.y = origin->dst_y;
    rect.width = geometry->width;
    rect.height = geometry->height;
    return rect;
}

XRect XProbe::WorkArea() {
    const auto values = Property32(root_, Atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL);
    // The property holds x, y, width and height for each desktop; only the first desktop's four
    // are used. XDesktop waits for a height above 0 from here.
    if (values.size() < 4) return {};
    return {static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
            static_cast<int>(values[3])};
}

// The root's children from bottom to top. Under a manager that puts windows in frames, these are
// the frames, not the program's windows.
std::vector<xcb_window_t> XProbe::StackingOrder() {
    std::vector<xcb_window_t> children;
    if (!connection_) return children;
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (!tree) return children;
    const xcb_window_t* begin = xcb_query_tree_children(tree.get());
    children.assign(begin, begin + xcb_query_tree_children_length(tree.get()));
    return children;
}

// Climbs to the ancestor directly below the root, the one StackingOrder lists. The root itself has
// no parent, so it ends in "none".
xcb_window_t XProbe::TopLevel(xcb_window_t window) {
    while (connection_ && window != XCB_WINDOW_NONE) {
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
        if (!tree) return XCB_WINDOW_NONE;
        if (tree->parent == root_) return window;
        window = tree->parent;
    }
    return XCB_WINDOW_NONE;
}

bool XProbe::Above(xcb_window_t a, xcb_window_t b) {
    const auto order = StackingOrder();
    const auto top = std::find(order.begin(), order.end(), TopLevel(a));
    const auto other = std::find(order.begin(), order.end(), TopLevel(b));
    // A later place in the list is higher on the screen: in the order b, c, a, a is above b. A
    // window without a top level is not in the list and gives false, as does comparing a window
    // with itself.
    return top != order.end() && other != order.end() && top > other;
}

xcb_window_t XProbe::MapOtherWindow(const XRect& place) {
    if (!connection_) return XCB_WINDOW_NONE;
    const xcb_window_t window = xcb_generate_id(connection_);
    // Override-redirect: the window manager neither frames nor moves the window, so it appears
    // exactly at `place`. It belongs to this connection and goes away with the probe.
    const uint32_t values[] = {1};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_,
                      static_cast<int16_t>(place.x), static_cast<int16_t>(place.y),
                      static_cast<uint16_t>(place.width), static_cast<uint16_t>(place.height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                      values);
    xcb_map_window(connection_, window);
    Sync();
    return window;
}

// Takes effect at once for an override-redirect window such as MapOtherWindow's. For a managed one
// the request may be redirected to the window manager, and Sync does not wait for that.
void XProbe::RaiseToTop(xcb_window_t window) {
    if (!connection_) return;
    const uint32_t values[] = {XCB_STACK_MODE_ABOVE};
    xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, values);
    Sync();
}

uint32_t XProbe::Pid(xcb_window_t window) {
    const std::vector<uint32_t> pid = Property32(window, Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    return pid.size() == 1 ? pid.front() : 0;
}

std::string XProbe::Title(xcb_window_t window) {
    if (!connection_) return {};
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection_,
                               xcb_get_property(connection_, 0, window, Atom("_NET_WM_NAME"),
                                                Atom("UTF8_STRING"), 0, 1024),
                               nullptr));
    if (!reply || reply->format != 8) return {};
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return std::string(bytes, static_cast<size_t>(xcb_get_property_value_length(reply.get())));
}

void XProbe::Iconify(xcb_window_t window) {
    if (!connection_) return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = Atom("WM_CHANGE_STATE");
    event.data.data32[0] = 3;  // IconicState
    // Sent to the root with the masks a window manager listens on, since hiding the window is the
    // manager's job. Sync shows only that the event went out, so a test has to poll for the
    // result.
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    Sync();
}

void XProbe::Destroy(xcb_window_t window) {
    if (!connection_) return;
    xcb_destroy_window(connection_, window);
    Sync();
}

void XProbe::WarpPointer(int x, int y) {
    if (!connection_) return;
    // With no source window the move is unconditional, and x and y count from the root's top left
    // corner.
    xcb_warp_pointer(connection_, XCB_WINDOW_NONE, root_, 0, 0, 0, 0, static_cast<int16_t>(x),
                     static_cast<int16_t>(y));
    Sync();
}

// Waiting for the reply also flushes the requests that xcb still buffers. It does not check
// connection_, so callers do that first.
void XProbe::Sync() {
    // A round trip: every request before it has been carried out when it returns.
    Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

}  // namespace desktoptest

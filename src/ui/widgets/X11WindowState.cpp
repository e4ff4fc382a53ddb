#include "ui/widgets/X11WindowState.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace x11state {
namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

constexpr uint32_t kNetWmStateAdd = 1;
constexpr uint32_t kSourceApplication = 1;
constexpr uint32_t kWithdrawnState = 0;

xcb_connection_t* Connection() {
    if (!OnX11()) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

template <size_t N>
std::array<xcb_atom_t, N> InternAtoms(xcb_connection_t* connection,
                                      const std::array<const char*, N>& names) {
    std::array<xcb_intern_atom_cookie_t, N> cookies{};
    for (size_t i = 0; i < N; ++i) {
        cookies[i] =
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
    }
    std::array<xcb_atom_t, N> atoms{};
    for (size_t i = 0; i < N; ++i) {
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, cookies[i], nullptr));
        atoms[i] = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }
    return atoms;
}

}  // namespace

bool OnX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

void KeepOutOfTaskbar(QWidget* window) {
    if (!window || !window->isWindow()) return;
    xcb_connection_t* connection = Connection();
    if (!connection) return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const auto [netWmState, skipTaskbar, skipPager, wmState] = InternAtoms<4>(
        connection,
        {"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "WM_STATE"});
    if (!netWmState || !skipTaskbar || !skipPager || !wmState) return;

    const auto statesCookie =
        xcb_get_property(connection, 0, id, netWmState, XCB_ATOM_ATOM, 0, 1024);
    const auto managerCookie = xcb_get_property(connection, 0, id, wmState, wmState, 0, 1);
    const auto treeCookie = xcb_query_tree(connection, id);
    Reply<xcb_get_property_reply_t> states(
        xcb_get_property_reply(connection, statesCookie, nullptr));
    Reply<xcb_get_property_reply_t> manager(
        xcb_get_property_reply(connection, managerCookie, nullptr));
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, treeCookie, nullptr));
    if (!tree) return;  // the window is gone

    // The manager sets WM_STATE on the windows it holds (shown or minimised) and owns their
    // _NET_WM_STATE: those are asked for the change, as a pager would.
    const bool managed =
        manager && manager->format == 32 && manager->value_len >= 1 &&
        *static_cast<const uint32_t*>(xcb_get_property_value(manager.get())) != kWithdrawnState;
    if (managed) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = netWmState;
        message.data.data32[0] = kNetWmStateAdd;
        message.data.data32[1] = skipTaskbar;
        message.data.data32[2] = skipPager;
        message.data.data32[3] = kSourceApplication;
        xcb_send_event(connection, 0, tree->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    } else {
        // Not mapped yet: the manager reads the property when the window maps. Keep what is
        // there (Qt merges its own states into it the same way).
        std::vector<xcb_atom_t> atoms;
        if (states && states->format == 32 && states->type == XCB_ATOM_ATOM) {
            const auto* begin =
                static_cast<const xcb_atom_t*>(xcb_get_property_value(states.get()));
            atoms.assign(begin, begin + states->value_len);
        }
        for (xcb_atom_t wanted : {skipTaskbar, skipPager}) {
            if (std::find(atoms.begin(), atoms.end(), wanted) == atoms.end())
                atoms.push_back(wanted);
        }
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, netWmState, XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(atoms.size()), atoms.data());
    }
    xcb_flush(connection);
}

void TieToOpener(QWidget* dialog, QWidget* opener) {
    if (!dialog || !dialog->isWindow()) return;
    dialog->winId();  // creates the window handle that carries the transient parent
    QWindow* handle = dialog->windowHandle();
    QWidget* owner = opener ? opener->window() : nullptr;
    // Never transient for a hidden window: the dialog would belong to a window nobody sees.
    QWindow* parent = owner && owner->isVisible() ? owner->windowHandle() : nullptr;
    if (handle) handle->setTransientParent(parent);
    KeepOutOfTaskbar(dialog);
}

namespace {

xcb_window_t RootOf(xcb_connection_t* connection, xcb_window_t window) {
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    return tree ? tree->root : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

// The window's rectangle in root coordinates, border included.
std::optional<QRect> RootRect(xcb_connection_t* connection, xcb_window_t window) {
    const auto geometryCookie = xcb_get_geometry(connection, window);
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, geometryCookie, nullptr));
    if (!geometry) return std::nullopt;
    Reply<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, geometry->root, 0, 0), nullptr));
    if (!place) return std::nullopt;
    const int border = geometry->border_width;
    return QRect(place->dst_x - border, place->dst_y - border, geometry->width + 2 * border,
                 geometry->height + 2 * border);
}

}  // namespace

std::optional<QRect> NativeWorkArea(const QWidget* window) {
    xcb_connection_t* connection = Connection();
    if (!connection || !window || !window->windowHandle()) return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_window_t root = RootOf(connection, id);
    if (root == XCB_WINDOW_NONE) return std::nullopt;
    const std::optional<QRect> whole = RootRect(connection, root);
    if (!whole) return std::nullopt;
    // The window's screen, from Qt's logical one, rounded outwards: the work area spans every
    // monitor.
    const qreal ratio = window->devicePixelRatioF();
    const QRect logical = window->screen() ? window->screen()->geometry() : QRect();
    QRect screen = whole->intersected(QRectF(logical.x() * ratio, logical.y() * ratio,
                                             logical.width() * ratio, logical.height() * ratio)
                                          .toAlignedRect());
    if (screen.isEmpty()) screen = *whole;

    const auto [workAreaAtom] = InternAtoms<1>(connection, {"_NET_WORKAREA"});
    if (!workAreaAtom) return screen;
    Reply<xcb_get_property_reply_t> area(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, workAreaAtom, XCB_ATOM_CARDINAL, 0, 4),
        nullptr));
    if (!area || area->format != 32 || area->value_len < 4) return screen;
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(area.get()));
    const QRect work(static_cast<int>(values[0]), static_cast<int>(values[1]),
                     static_cast<int>(values[2]), static_cast<int>(values[3]));
    const QRect inside = work.intersected(screen);
    return inside.isEmpty() ? screen : inside;
}

std::optional<QRect> NativeFrame(const QWidget* window) {
    xcb_connection_t* connection = Connection();
    if (!connection || !window || !window->testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    // The child of the root that holds the window: the manager's frame, or the window itself.
    xcb_window_t top = static_cast<xcb_window_t>(window->winId());
    for (int depth = 0; depth < 16; ++depth) {
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, top), nullptr));
        if (!tree) return std::nullopt;
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) break;
        top = tree->parent;
    }
    return RootRect(connection, top);
}

bool AlignToWorkAreaCorner(QWidget* window, bool bottom) {
    xcb_connection_t* connection = Connection();
    if (!connection || !window || !window->testAttribute(Qt::WA_WState_Created)) return false;
    const std::optional<QRect> work = NativeWorkArea(window);
    const auto id = static_cast<xcb_window_t>(window->winId());
    const std::optional<QRect> place = RootRect(connection, id);
    if (!work || !place) return false;
    const int x = work->x() + work->width() - place->width();
    const int y = bottom ? work->y() + work->height() - place->height() : place->y();
    if (x == place->x() && y == place->y()) return true;
    const uint32_t values[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
    xcb_configure_window(connection, id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    xcb_flush(connection);
    return true;
}

}  // namespace x11state

#include "X11WindowState.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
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

}  // namespace x11state

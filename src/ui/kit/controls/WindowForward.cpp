#include "ui/kit/controls/WindowForward.h"

#include <QGuiApplication>
#include <QWidget>

#if MIRAVEL_HAVE_XCB && QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace WindowForward {

namespace {

#if MIRAVEL_HAVE_XCB && QT_CONFIG(xcb)
struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

xcb_atom_t atomNamed(xcb_connection_t *connection, const QByteArray &name)
{
    const ReplyPtr<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, quint16(name.size()), name.constData()), nullptr));
    return atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Qt asks with the time of the last event the program saw, which predates whatever the user
// focused since; a window manager, or the server itself, then refuses. The request is made as a
// taskbar makes it, at the server's current time: the launch was the user's own doing.
void x11Activate(WId window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return;
    const ReplyPtr<xcb_get_selection_owner_reply_t> manager(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, atomNamed(connection, "WM_S0")), nullptr));
    if (manager && manager->owner != XCB_WINDOW_NONE) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = xcb_window_t(window);
        event.type = atomNamed(connection, "_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 2; // source: a pager or taskbar, acting for the user
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    } else {
        // No window manager: the keyboard goes to the window directly.
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window), XCB_CURRENT_TIME);
    }
    xcb_flush(connection);
}
#endif

} // namespace

void bring(QWidget *window)
{
    if (!window)
        return;
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
#if MIRAVEL_HAVE_XCB && QT_CONFIG(xcb)
    if (QGuiApplication::platformName() == u"xcb")
        x11Activate(window->winId());
#endif
}

} // namespace WindowForward

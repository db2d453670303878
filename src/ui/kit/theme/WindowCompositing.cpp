#include "ui/kit/theme/WindowCompositing.h"

#include <QByteArray>
#include <QGuiApplication>

#if MIRAVEL_HAVE_XCB && QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace WindowCompositing {

namespace {

#if MIRAVEL_HAVE_XCB && QT_CONFIG(xcb)
struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

// An X11 compositing manager owns the selection _NET_WM_CM_S<n> of the screen it composes.
bool x11Composited()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const int screens = xcb_setup_roots_length(xcb_get_setup(connection));
    for (int screen = 0; screen < screens; ++screen) {
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
        const ReplyPtr<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, quint16(name.size()), name.constData()), nullptr));
        if (!atom || atom->atom == XCB_ATOM_NONE)
            continue; // never claimed on this display
        const ReplyPtr<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
        if (owner && owner->owner != XCB_WINDOW_NONE)
            return true;
    }
    return false;
}
#endif

} // namespace

bool translucentWindows()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == u"xcb") {
#if MIRAVEL_HAVE_XCB && QT_CONFIG(xcb)
        return x11Composited();
#else
        return false;
#endif
    }
    // Wayland, macOS and Windows always compose, and offscreen pictures keep their alpha; a bare
    // frame buffer shows no window behind another.
    return platform != u"linuxfb" && platform != u"eglfs" && platform != u"vnc" && platform != u"minimal";
}

} // namespace WindowCompositing

#include "ui/shell/SessionBus.h"

#include <QFile>
#include <QtGlobal>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>
#endif

namespace {

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)

// This machine's id, read where the D-Bus library reads it.
QByteArray machineID()
{
    for (const char *path : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray id = file.readLine(64).trimmed();
        if (!id.isEmpty())
            return id;
    }
    return {};
}

struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

struct Disconnect {
    void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
};

// An atom the server already knows; none when nobody has named it (nothing is created).
xcb_intern_atom_cookie_t existingAtom(xcb_connection_t *connection, const QByteArray &name)
{
    return xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.constData());
}

xcb_atom_t atomOf(xcb_connection_t *connection, xcb_intern_atom_cookie_t cookie)
{
    const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// How long the start-up waits for the X server's answers. A server that accepts and never answers
// (a stuck server, a dead forwarding) counts as no display.
constexpr std::chrono::seconds patience(1);

// The address that the owner of the selection carries, asked of the X server of the display.
QByteArray addressOnDisplay(const QByteArray &displayName, const QByteArray &selectionName)
{
    const std::unique_ptr<xcb_connection_t, Disconnect> display(xcb_connect(displayName.constData(), nullptr));
    xcb_connection_t *const connection = display.get();
    if (xcb_connection_has_error(connection))
        return {};
    const auto selectionCookie = existingAtom(connection, selectionName);
    const auto addressCookie = existingAtom(connection, "_DBUS_SESSION_BUS_ADDRESS");
    const xcb_atom_t selection = atomOf(connection, selectionCookie);
    const xcb_atom_t addressAtom = atomOf(connection, addressCookie);
    if (selection == XCB_ATOM_NONE || addressAtom == XCB_ATOM_NONE)
        return {};
    const ReplyPtr<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return {};
    const ReplyPtr<xcb_get_property_reply_t> property(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, owner->owner, addressAtom, XCB_ATOM_STRING, 0, 1024), nullptr));
    if (!property || property->format != 8)
        return {};
    const auto *value = static_cast<const char *>(xcb_get_property_value(property.get()));
    const int length = xcb_get_property_value_length(property.get());
    return QByteArray(value, qstrnlen(value, length));
}

bool userBusAtRuntimeFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat found {};
    return !runtime.isEmpty() && ::stat((runtime + "/bus").constData(), &found) == 0 && S_ISSOCK(found.st_mode);
}

#endif

} // namespace

namespace SessionBus {

void askForNoneWhereThereIsNone()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The libraries take an empty variable for an unset one, and would start a bus of their own.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || userBusAtRuntimeFolder())
        return; // the libraries find these themselves
    const QByteArray autolaunched = autolaunchedAddress();
    qputenv("DBUS_SESSION_BUS_ADDRESS", autolaunched.isEmpty() ? QByteArray("disabled:") : autolaunched);
#endif
}

// What `dbus-launch --autolaunch` registers and looks up: the owner of the selection
// "_DBUS_SESSION_BUS_SELECTION_<user>_<machine id>" carries the address in its property
// "_DBUS_SESSION_BUS_ADDRESS". The selection goes with the dbus-launch that owns it.
QByteArray autolaunchedAddress()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return {};
    const QByteArray machine = machineID();
    const passwd *user = ::getpwuid(::getuid());
    if (machine.isEmpty() || !user)
        return {};
    // xcb waits without a limit, from the connection on: the question runs on a thread of its own,
    // left to end by itself (when the server answers or closes, or with the process) if it outlasts
    // the wait. It owns all it uses.
    std::promise<QByteArray> answer;
    std::future<QByteArray> answered = answer.get_future();
    std::thread([display = qgetenv("DISPLAY"),
                 selection = "_DBUS_SESSION_BUS_SELECTION_" + QByteArray(user->pw_name) + '_' + machine,
                 answer = std::move(answer)]() mutable { answer.set_value(addressOnDisplay(display, selection)); })
        .detach();
    if (answered.wait_for(patience) != std::future_status::ready)
        return {};
    return answered.get();
#else
    return {};
#endif
}

} // namespace SessionBus

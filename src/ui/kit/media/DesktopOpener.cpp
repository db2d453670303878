/*
 * Hands paths to the desktop as file URLs, either to open a folder or to have a file selected in
 * its folder. Selecting goes over the session bus without blocking, and both a missing bus and an
 * error reply end in openFolder() on the containing folder.
 */
#include "DesktopOpener.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace DesktopOpener {

void openFolder(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void showFile(const QString &path)
{
    // For "/home/u/a.png" this is "/home/u", worked out now because the reply handler needs it
    // later.
    const QString folder = QFileInfo(path).absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(folder);
        return;
    }
    // Asynchronous, and without asking first whether the service runs: a file manager started
    // on demand by the bus only appears once called.
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    // The service name serves as the interface name too.
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                       service, QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // The watcher must outlive this function; the application owns it until the reply arrives.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder] {
        if (watcher->isError())
            openFolder(folder);
        // Deferred, since the watcher is still emitting the signal being handled.
        watcher->deleteLater();
    });
}

} // namespace DesktopOpener

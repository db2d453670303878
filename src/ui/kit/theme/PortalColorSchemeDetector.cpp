/*
 * Keeps one optional dark preference current from two sources on the session bus: a single
 * asynchronous read at construction and the SettingChanged signal afterwards. Both routes decode
 * their value with fromPortalValue and pass it to update, which stores it and emits changed() when
 * it differs from the last one. With no bus connection the constructor stops early and the
 * preference stays empty.
 */
#include "ui/kit/theme/PortalColorSchemeDetector.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// Older portals wrap the value of Read in one more variant.
QVariant unwrapped(QVariant value)
{
    // Each turn strips one layer, either a QDBusVariant or a still marshalled QDBusArgument, and a
    // plain value ends the loop. The bound keeps deeper nesting from being followed further.
    for (int depth = 0; depth < 3; ++depth) {
        if (value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        else if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
            QDBusVariant inner;
            value.value<QDBusArgument>() >> inner;
            value = inner.variant();
        } else
            break;
    }
    return value;
}

} // namespace

PortalColorSchemeDetector::PortalColorSchemeDetector(QObject *parent) : ColorSchemeDetector(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribing before the read means a change made while the read is under way is not missed.
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    read << appearanceGroup << colorSchemeKey;
    // As a child of the detector, the watcher goes away with it and cannot call back into a
    // destroyed object. A call unanswered after 3000 ms finishes as an error, which leaves the
    // preference as it was.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 3000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        QDBusPendingReply<QDBusVariant> reply = *call;
        if (reply.isError())
            return;
        update(fromPortalValue(reply.argumentAt(0)));
    });
}

std::optional<bool> PortalColorSchemeDetector::fromPortalValue(const QVariant &value)
{
    bool ok = false;
    const uint scheme = unwrapped(value).toUInt(&ok);
    if (!ok)
        return std::nullopt;
    if (scheme == 1)
        return true;
    if (scheme == 2)
        return false;
    return std::nullopt;
}

void PortalColorSchemeDetector::onSettingChanged(const QString &group, const QString &key,
                                                 const QDBusVariant &value)
{
    if (group == appearanceGroup && key == colorSchemeKey)
        update(fromPortalValue(value.variant()));
}

void PortalColorSchemeDetector::update(std::optional<bool> prefersDark)
{
    // Optionals compare nullopt and false as different, so going from no preference to light still
    // notifies.
    if (prefersDark == m_prefersDark)
        return;
    m_prefersDark = prefersDark;
    emit changed();
}

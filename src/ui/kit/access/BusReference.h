#pragma once

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QString>

// An accessible object as readers name it on the accessibility bus: the connection that serves it
// and its path there.
struct BusReference {
    QString service;
    QDBusObjectPath path;
};
Q_DECLARE_METATYPE(BusReference)

// A run of text inside a rectangle, as the text interface lists them.
struct BusTextRange {
    int start = 0;
    int end = 0;
    QString content;
    QDBusVariant data;
};
Q_DECLARE_METATYPE(BusTextRange)
using BusTextRanges = QList<BusTextRange>;

QDBusArgument &operator<<(QDBusArgument &argument, const BusReference &reference);
const QDBusArgument &operator>>(const QDBusArgument &argument, BusReference &reference);
QDBusArgument &operator<<(QDBusArgument &argument, const BusTextRange &range);
const QDBusArgument &operator>>(const QDBusArgument &argument, BusTextRange &range);

namespace BusTypes {

// Once, before any of them is sent.
void registerAll();

} // namespace BusTypes

#include "ui/kit/controls/AccessibleGroup.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFrame>
#include <QVariant>

namespace {

constexpr const char *groupMarker = "kitAccessibleGroup";

QAccessibleInterface *groupFactory(const QString &className, QObject *object)
{
    // Asked with each class name from the most derived up: "QFrame" means Qt knows nothing more
    // specific about this widget.
    auto *frame = qobject_cast<QFrame *>(object);
    if (frame && className == u"QFrame" && frame->property(groupMarker).toBool())
        return new QAccessibleWidget(frame, QAccessible::Grouping);
    return nullptr;
}

} // namespace

namespace AccessibleGroup {

void install(QFrame *frame)
{
    [[maybe_unused]] static const bool registered = (QAccessible::installFactory(groupFactory), true);
    // Set as the frame is made, before anything asks for its interface.
    frame->setProperty(groupMarker, true);
}

void install(QFrame *frame, const QString &name)
{
    install(frame);
    if (!name.isEmpty())
        frame->setAccessibleName(name);
}

} // namespace AccessibleGroup

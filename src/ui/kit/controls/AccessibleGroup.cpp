#include "ui/kit/controls/AccessibleGroup.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>
#include <QVariant>

namespace {

constexpr const char *groupMarker = "kitAccessibleGroup";

QAccessibleInterface *groupFactory(const QString &className, QObject *object)
{
    // Asked with each class name from the most derived up: "QFrame" or "QWidget" means Qt knows
    // nothing more specific about this widget.
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget && (className == u"QFrame" || className == u"QWidget") && widget->property(groupMarker).toBool())
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    return nullptr;
}

} // namespace

namespace AccessibleGroup {

void install(QWidget *widget)
{
    [[maybe_unused]] static const bool registered = (QAccessible::installFactory(groupFactory), true);
    // Set as the widget is made, before anything asks for its interface.
    widget->setProperty(groupMarker, true);
}

void install(QWidget *widget, const QString &name)
{
    install(widget);
    if (!name.isEmpty())
        widget->setAccessibleName(name);
}

} // namespace AccessibleGroup

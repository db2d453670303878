#pragma once

#include <QAccessible>
#include <QObject>
#include <QStringList>

#include <functional>

// Looks at a widget tree as a screen reader does, through its accessible interfaces.
namespace AccessibleTree {

inline void walk(QAccessibleInterface *node, const std::function<void(QAccessibleInterface *)> &visit)
{
    if (!node || !node->isValid())
        return;
    visit(node);
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), visit);
}

inline QString describe(QAccessibleInterface *node)
{
    QObject *object = node->object();
    const QString what = object ? QString::fromLatin1(object->metaObject()->className()) + u'#' + object->objectName()
                                : QStringLiteral("item");
    return QStringLiteral("%1 (role %2)").arg(what).arg(int(node->role()));
}

// Shown elements a user can press or focus that have no name.
inline QStringList nameless(QAccessibleInterface *root)
{
    QStringList found;
    walk(root, [&found](QAccessibleInterface *node) {
        const QAccessible::State state = node->state();
        QAccessibleActionInterface *actions = node->actionInterface();
        const bool actionable = state.focusable || (actions && !actions->actionNames().isEmpty());
        if (actionable && !state.invisible && node->text(QAccessible::Name).trimmed().isEmpty())
            found << describe(node);
    });
    return found;
}

// Shown elements that read as frames, which readers announce as windows.
inline QStringList frames(QAccessibleInterface *root)
{
    QStringList found;
    walk(root, [&found](QAccessibleInterface *node) {
        if (node->role() == QAccessible::Border && !node->state().invisible)
            found << describe(node);
    });
    return found;
}

} // namespace AccessibleTree

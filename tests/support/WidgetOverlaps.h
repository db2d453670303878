#pragma once

#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QStringList>
#include <QWidget>

// Widgets drawn over one another: shown siblings whose rectangles meet. A layout squeezed below
// what its rows need keeps a fixed-size row at its size and starts the next one where its own
// share ends, so the two overlap.
namespace WidgetOverlaps {

inline QString describe(const QWidget *widget)
{
    const QRect box = widget->geometry();
    QString text;
    if (const QString label = widget->property("text").toString(); !label.isEmpty())
        text = QStringLiteral(" \"%1\"").arg(label);
    return QStringLiteral("%1#%2%3 at %4,%5 %6x%7")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(), text)
        .arg(box.x())
        .arg(box.y())
        .arg(box.width())
        .arg(box.height());
}

// Every pair of shown siblings below `root` that overlap, at any depth. A scroll area's own
// parts lie over one another by design (its bar over the view): only its content is looked into.
inline QStringList found(const QWidget *root)
{
    QStringList pairs;
    if (const auto *area = qobject_cast<const QAbstractScrollArea *>(root)) {
        if (const auto *scroll = qobject_cast<const QScrollArea *>(area); scroll && scroll->widget())
            pairs << found(scroll->widget());
        return pairs;
    }
    QList<const QWidget *> shown;
    for (const QWidget *child : root->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow() && child->isVisible() && !child->geometry().isEmpty())
            shown << child;
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                pairs << describe(shown[i]) + QStringLiteral(" meets ") + describe(shown[j]);
        }
    }
    for (const QWidget *child : shown)
        pairs << found(child);
    return pairs;
}

} // namespace WidgetOverlaps

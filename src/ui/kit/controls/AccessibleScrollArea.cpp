#include "ui/kit/controls/AccessibleScrollArea.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QScrollBar>

namespace {

class ScrollAreaAccessible final : public QAccessibleWidget {
public:
    explicit ScrollAreaAccessible(QAbstractScrollArea *area) : QAccessibleWidget(area, QAccessible::Client) {}

    bool isValid() const override { return QAccessibleWidget::isValid() && area()->viewport(); }
    int childCount() const override { return int(parts().size()); }
    QAccessibleInterface *child(int index) const override
    {
        // The parts come and go with the bars: an index counted before may be gone.
        QWidget *part = parts().value(index);
        return part ? QAccessible::queryAccessibleInterface(part) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        auto *widget = child ? qobject_cast<QWidget *>(child->object()) : nullptr;
        return widget ? int(parts().indexOf(widget)) : -1;
    }

private:
    QAbstractScrollArea *area() const { return static_cast<QAbstractScrollArea *>(widget()); }

    // What a reader sees of the area: the view, then whatever of the frame is shown now.
    QWidgetList parts() const
    {
        QWidgetList parts;
        if (QWidget *viewport = area()->viewport())
            parts << viewport;
        for (QScrollBar *bar : {area()->horizontalScrollBar(), area()->verticalScrollBar()}) {
            if (bar && bar->isVisible() && bar->parentWidget() != area())
                parts << bar->parentWidget(); // the bar's container, which holds its added widgets too
        }
        if (QWidget *corner = area()->cornerWidget(); corner && corner->isVisible())
            parts << corner;
        return parts;
    }
};

QAccessibleInterface *scrollAreaFactory(const QString &className, QObject *object)
{
    // Asked with each class name from the most derived up; these two are where Qt's own factory
    // would answer with its unchecked reading, so any more particular one still comes first.
    if (className != u"QScrollArea" && className != u"QAbstractScrollArea")
        return nullptr;
    auto *area = qobject_cast<QAbstractScrollArea *>(object);
    return area ? new ScrollAreaAccessible(area) : nullptr;
}

} // namespace

namespace AccessibleScrollArea {

void installForAll()
{
    // Factories are asked last installed first: ours before Qt's, once.
    [[maybe_unused]] static const bool registered = (QAccessible::installFactory(scrollAreaFactory), true);
}

} // namespace AccessibleScrollArea

#include "ui/kit/controls/PlainText.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace {

// Shows the widget's tooltip escaped; one per widget, found again by its name.
class PlainToolTipFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const QString text = widget->toolTip();
        if (text.isEmpty())
            return false;
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(),
                           Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal), widget);
        return true;
    }
};

constexpr const char *filterName = "plainToolTip";

// Sees every widget of the application once, just before it is first shown or measured.
class PlainLabelFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Polish)
            return false;
        auto *label = qobject_cast<QLabel *>(watched);
        // The tooltip's own label shows text that setToolTip has already escaped.
        if (label && label->textFormat() == Qt::AutoText && label->windowType() != Qt::ToolTip)
            label->setTextFormat(Qt::PlainText);
        return false;
    }
};

} // namespace

namespace PlainText {

void setToolTip(QWidget *widget, const QString &text)
{
    // Labels set theirs at every resize: the same text is not set again, and no text needs no filter.
    if (text != widget->toolTip())
        widget->setToolTip(text);
    if (!text.isEmpty() && !widget->findChild<QObject *>(QLatin1String(filterName), Qt::FindDirectChildrenOnly)) {
        auto *filter = new PlainToolTipFilter(widget);
        filter->setObjectName(QLatin1String(filterName));
        widget->installEventFilter(filter);
    }
}

void apply(QMessageBox *box)
{
    box->setTextFormat(Qt::PlainText);
    for (const char *name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
        if (auto *label = box->findChild<QLabel *>(QLatin1String(name))) {
            label->setTextFormat(Qt::PlainText);
            label->setOpenExternalLinks(false);
        }
    }
}

void applyToEveryLabel(QObject *owner)
{
    QCoreApplication::instance()->installEventFilter(new PlainLabelFilter(owner));
}

} // namespace PlainText

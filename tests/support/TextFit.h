#pragma once

#include "ui/kit/theme/Fonts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QStyleOption>
#include <QToolButton>
#include <QWidget>

// The application font raised by a factor for the scope of a test, as a desktop's text size
// does; from the design's body size when the font is smaller, so every kit style grows by it.
class ApplicationFont final {
public:
    explicit ApplicationFont(qreal factor) : m_saved(QApplication::font())
    {
        QFont font = m_saved;
        font.setPointSizeF(qMax<qreal>(Fonts::bodyPixels(m_saved), 14) * 72 / 96 * factor);
        QApplication::setFont(font);
    }
    ~ApplicationFont() { QApplication::setFont(m_saved); }
    ApplicationFont(const ApplicationFont &) = delete;
    ApplicationFont &operator=(const ApplicationFont &) = delete;

private:
    QFont m_saved;
};

namespace TextFit {

inline QString describe(const QWidget *widget, const QString &text, int needed, int room)
{
    return QStringLiteral("%1#%2 \"%3\" needs %4 of %5 (%6x%7)")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(), text)
        .arg(needed)
        .arg(room)
        .arg(widget->width())
        .arg(widget->height());
}

inline void checkLabel(QLabel *label, QStringList &found)
{
    if (label->wordWrap() || Qt::mightBeRichText(label->text()) || label->textFormat() == Qt::RichText) {
        // Wrapped or marked-up text: the height the label asks for at its width is what it needs.
        const int needed = label->hasHeightForWidth() ? label->heightForWidth(label->width())
                                                      : label->minimumSizeHint().height();
        if (needed > label->height())
            found << describe(label, label->text(), needed, label->height());
        if (!label->wordWrap() && label->minimumSizeHint().width() > label->width())
            found << describe(label, label->text(), label->minimumSizeHint().width(), label->width());
        return;
    }
    const QRect box = label->contentsRect().marginsRemoved(QMargins(label->margin(), label->margin(),
                                                                    label->margin(), label->margin()));
    const QFontMetrics metrics(label->font());
    const QStringList lines = label->text().split(u'\n');
    if (metrics.height() * lines.size() > box.height())
        found << describe(label, label->text(), metrics.height() * int(lines.size()), box.height());
    for (const QString &line : lines) {
        const int needed = metrics.horizontalAdvance(line) + qMax(0, label->indent());
        if (needed > box.width())
            found << describe(label, line, needed, box.width());
    }
}

// The room a push button's style gives its label: inside its border and padding.
inline int pushButtonRoom(QPushButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    if (button->isFlat())
        option.features |= QStyleOptionButton::Flat;
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
}

inline void checkButton(QAbstractButton *button, QStringList &found)
{
    const QFontMetrics metrics(button->font());
    if (auto *push = qobject_cast<QPushButton *>(button)) {
        int needed = metrics.horizontalAdvance(button->text());
        if (!button->icon().isNull())
            needed += button->iconSize().width() + 4; // the style's gap between icon and text
        const int room = pushButtonRoom(push);
        if (needed > room)
            found << describe(button, button->text(), needed, room);
    }
    // Every button, pushed or not (check boxes, radio buttons, tool buttons, rows): the width
    // its style asks for, mark and text together, and a line of its text within its height.
    const QSize wanted = button->minimumSizeHint().expandedTo(button->sizeHint());
    if (wanted.width() > button->width())
        found << describe(button, button->text(), wanted.width(), button->width());
    if (metrics.height() > button->contentsRect().height())
        found << describe(button, button->text(), metrics.height(), button->contentsRect().height());
}

inline void checkField(QLineEdit *field, QStringList &found)
{
    const QString shown = field->text().isEmpty() ? field->placeholderText() : field->text();
    if (shown.isEmpty() || field->echoMode() != QLineEdit::Normal)
        return;
    QStyleOptionFrame option;
    option.initFrom(field);
    option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
    const QRect room = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field)
                           .marginsRemoved(field->textMargins());
    const QFontMetrics metrics(field->font());
    // Qt keeps a margin of 2 on each side of the text inside the contents.
    const int needed = metrics.horizontalAdvance(shown) + 4;
    if (needed > room.width())
        found << describe(field, shown, needed, room.width());
    if (metrics.height() > room.height())
        found << describe(field, shown, metrics.height(), room.height());
}

// Shown labels, buttons and field texts under root whose text is wider (or taller) than the
// rectangle it is drawn in: the text's advance in the widget's own font against the room the
// widget leaves it. Text that elides by design is drawn by its own widgets (ElidedLabel, the
// sidebar's rows, the workspace menu), which are not labels or buttons of these kinds.
// Fields inside spin boxes and combo boxes are drawn by their owners and skipped.
inline QStringList clippedTexts(QWidget *root)
{
    QStringList found;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisibleTo(root) && !label->text().isEmpty())
            checkLabel(label, found);
    }
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(root))
            continue;
        auto *tool = qobject_cast<QToolButton *>(button);
        const bool iconOnly = tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly; // its text is its name
        if (!button->text().isEmpty() && !iconOnly)
            checkButton(button, found);
        const QSize icon = button->icon().isNull() ? QSize() : button->iconSize();
        if (icon.width() > button->width() || icon.height() > button->height())
            found << describe(button, QStringLiteral("(symbol)"), icon.width(), button->width());
    }
    for (QLineEdit *field : root->findChildren<QLineEdit *>()) {
        const bool owned = field->parentWidget() && (field->parentWidget()->inherits("QAbstractSpinBox")
                                                     || field->parentWidget()->inherits("QComboBox"));
        if (field->isVisibleTo(root) && !owned)
            checkField(field, found);
    }
    return found;
}

} // namespace TextFit

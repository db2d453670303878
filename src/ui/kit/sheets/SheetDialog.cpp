#include "ui/kit/sheets/SheetDialog.h"

#include "ui/kit/sheets/DialogKeys.h"

#include "ui/kit/controls/ActionButton.h"
#include "ui/kit/controls/ChipTabs.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/KitStyleSheet.h"
#include "ui/kit/controls/SecondaryButton.h"
#include "ui/kit/controls/TypedFields.h"
#include "ui/kit/theme/Tone.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

bool isTabStop(const QWidget *widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && widget->isVisible();
}


// What the labels inside a widget say, as a reader reads each of them.
QString labelText(QWidget *content)
{
    QList<QLabel *> labels = content->findChildren<QLabel *>();
    if (auto *label = qobject_cast<QLabel *>(content))
        labels.prepend(label);
    QStringList texts;
    for (QLabel *label : std::as_const(labels)) {
        QAccessibleInterface *reading = QAccessible::queryAccessibleInterface(label);
        const QString text = reading ? reading->text(QAccessible::Name).trimmed() : QString();
        if (!text.isEmpty())
            texts << text;
    }
    return texts.join(u'\n');
}

// Tells its sheet of the first key, click or scroll that reaches it while it is shown, then goes.
class FirstInputWatch final : public QObject {
public:
    FirstInputWatch(QWidget *sheet, std::function<void()> reached)
        : QObject(sheet), m_sheet(sheet), m_reached(std::move(reached))
    {
        // Keys go to the focused control and clicks to the control under the pointer, so only
        // the application sees them all on their way into the sheet.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool hidden = watched == m_sheet && event->type() == QEvent::Hide;
        if (!hidden && !(isInput(event->type()) && watched->isWidgetType()
                         && static_cast<QWidget *>(watched)->window() == m_sheet))
            return false;
        if (!hidden)
            m_reached();
        qApp->removeEventFilter(this);
        deleteLater();
        return false;
    }

private:
    static bool isInput(QEvent::Type type)
    {
        return type == QEvent::KeyPress || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick
               || type == QEvent::Wheel || type == QEvent::TouchBegin || type == QEvent::TabletPress;
    }

    QWidget *m_sheet;
    std::function<void()> m_reached;
};

} // namespace

SheetDialog::SheetDialog(QWidget *parent, QSize minimum)
    : QDialog(parent), m_root(new QVBoxLayout(this)), m_body(new QVBoxLayout)
{
    setWindowModality(Qt::WindowModal);
    setMinimumSize(minimum);
    resize(preferredSize(minimum));
    m_root->setContentsMargins(1, 1, 1, 1); // the edge (see paintEvent) stays clear of the content
    m_root->setSpacing(0);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    m_root->addLayout(m_body, 1);
    DialogKeys::guard(this);
}

void SheetDialog::ensureToolbar()
{
    if (m_toolbar)
        return;
    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("sheetToolbar"));
    m_toolbarLayout = new QHBoxLayout(m_toolbar);
    m_toolbarLayout->setContentsMargins(16, 12, 16, 12);
    m_toolbarLayout->setSpacing(12);
    m_title = new QLabel(windowTitle(), m_toolbar);
    m_title->setObjectName(QStringLiteral("sheetTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Fonts::headline());
    m_title->setAlignment(Qt::AlignCenter);
    Tones::apply(m_title, Tone::text);
    m_toolbarLayout->addStretch(1);
    m_toolbarLayout->addWidget(m_title, 0);
    m_toolbarLayout->addStretch(1);
    m_root->insertWidget(0, m_toolbar);
}

void SheetDialog::setNavigationTitle(const QString &title)
{
    setWindowTitle(title);
    ensureToolbar();
    m_title->setText(title);
}

QString SheetDialog::navigationTitle() const
{
    return windowTitle();
}

QPushButton *SheetDialog::addCancelButton(const QString &text)
{
    ensureToolbar();
    auto *button = new SecondaryButton(text.isEmpty() ? QStringLiteral("取消") : text, false, m_toolbar);
    button->setObjectName(QStringLiteral("sheetCancel"));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, &QDialog::reject);
    m_toolbarLayout->insertWidget(0, button);
    return button;
}

QPushButton *SheetDialog::addConfirmButton(const QString &text)
{
    ensureToolbar();
    auto *button = new ActionButton(text, {}, false, m_toolbar);
    button->setObjectName(QStringLiteral("sheetConfirm"));
    setConfirmButton(button);
    m_toolbarLayout->addWidget(button);
    return button;
}

void SheetDialog::setConfirmButton(QPushButton *button)
{
    button->setAutoDefault(false);
    button->setDefault(true);
    m_confirmButton = button;
}

void SheetDialog::keyPressEvent(QKeyEvent *event)
{
    if (!DialogKeys::isReturn(event)) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Return reaches the sheet from a focused control that did not take it. The sheet answers it
    // itself: QDialog would press the default button for a keypad Enter whatever else is held, and
    // even when the focus rests on another button ("取消", "关闭"), which is what the user means.
    event->accept();
    // With a modifier held it presses nothing: what the focused control made of it (a line in a
    // multi-line field) is all it does.
    if (DialogKeys::isModifiedReturn(event))
        return;
    // A tab chip takes the focus without showing its tab, so Return shows it. Another checkable
    // button is a selection control, not an action: Space toggles it and Return confirms the
    // sheet, as from a field, where confirming is free.
    QWidget *focus = focusWidget();
    // The sheet holds the focus itself while the control that had it is busy or gone: a place to
    // rest, where Return presses nothing.
    if (focus == this)
        return;
    auto *button = qobject_cast<QAbstractButton *>(focus);
    if (button && (!button->isCheckable() || ChipTabs::isChip(button))) {
        if (button->isEnabled() && button->isVisible())
            button->click();
        return;
    }
    if (m_confirmationCharges)
        return;
    if (QPushButton *confirm = m_confirmButton; confirm && confirm->isVisible() && confirm->isEnabled())
        confirm->click();
}

void SheetDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    tidyFocusChain();
    placeFirstFocus();
    m_placedFocus = focusWidget();
    watchForTheUser();
}

void SheetDialog::watchForTheUser()
{
    m_userMoved = false;
    new FirstInputWatch(this, [this] { m_userMoved = true; });
}

void SheetDialog::rowsArrived(QWidget *preferred)
{
    if (!preferred)
        return;
    if (isVisible()) {
        // The focus the sheet put on rows it has since replaced went on with Qt: still the sheet's.
        const bool stillPlaced = !m_placedFocus || !m_placedFocus->isVisible() || focusWidget() == m_placedFocus;
        if (m_userMoved || !stillPlaced)
            return;
    }
    preferred->setFocus(Qt::OtherFocusReason);
    if (isVisible() && focusWidget() == preferred)
        m_placedFocus = preferred;
}

void SheetDialog::tidyFocusChain()
{
    // A scroll area around controls is a nameless stop between them; the controls inside it
    // bring themselves into view as Tab reaches them. One around text alone stays a stop, so
    // the keys still scroll it, and reads as its text: a reader has nothing else to say there.
    const QList<QScrollArea *> areas = findChildren<QScrollArea *>();
    for (QScrollArea *area : areas) {
        if (area->window() != this || !area->widget())
            continue;
        const QList<QWidget *> inside = area->widget()->findChildren<QWidget *>();
        const bool holdsControls = std::any_of(inside.cbegin(), inside.cend(), [](const QWidget *widget) {
            return (widget->focusPolicy() & Qt::TabFocus) != 0;
        });
        if (holdsControls)
            area->setFocusPolicy(Qt::NoFocus);
        else if (area->accessibleName().isEmpty())
            area->setAccessibleName(labelText(area->widget()));
    }
}

void SheetDialog::placeFirstFocus()
{
    // A sheet that put its focus somewhere itself keeps it. Otherwise QDialog would give it to
    // the confirming button, and typing at once would be lost.
    if (QWidget *current = focusWidget(); current && current != this && isTabStop(current))
        return;
    QWidget *firstControl = nullptr;
    for (QWidget *widget = nextInFocusChain(); widget && widget != this; widget = widget->nextInFocusChain()) {
        if (widget->window() != this || !isTabStop(widget) || (m_toolbar && m_toolbar->isAncestorOf(widget)))
            continue;
        if (TypedFields::isField(widget)) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (!firstControl)
            firstControl = widget;
    }
    if (firstControl)
        firstControl->setFocus(Qt::OtherFocusReason);
}

// The canvas with the edge of an alert: a sheet is a surface of its own over the page behind,
// which a desktop may not set off with a shadow.
void SheetDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Brand::canvas.resolve(this));
    painter.setPen(KitStyleSheet::surfaceEdge(Brand::isDark(palette())));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

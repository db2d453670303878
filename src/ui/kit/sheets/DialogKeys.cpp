#include "ui/kit/sheets/DialogKeys.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Sees every event of the application before its receiver does, for as long as its dialog lives:
// a button's focus and a key pass it before the button's and the dialog's own handlers.
class DialogKeyGuard final : public QObject {
public:
    DialogKeyGuard(QDialog *dialog, QMessageBox *alert) : QObject(dialog), m_dialog(dialog), m_alert(alert)
    {
        // Those polished before the watch began.
        for (QPushButton *button : dialog->findChildren<QPushButton *>())
            button->setAutoDefault(false);
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::FocusIn:
            // Before the button's own handler, which would make it the default.
            if (auto *button = qobject_cast<QPushButton *>(watched); button && button->window() == m_dialog)
                button->setAutoDefault(false);
            return false;
        case QEvent::KeyPress:
            return watched == firstReceiver() && answer(static_cast<QKeyEvent *>(event));
        default:
            return false;
        }
    }

private:
    // Where a key typed into the dialog goes first; it passes on to the parents from there.
    QWidget *firstReceiver() const
    {
        QWidget *focus = m_dialog->focusWidget();
        return focus ? focus : m_dialog;
    }

    // Whether the key is taken here.
    bool answer(QKeyEvent *event) const
    {
        if (!DialogKeys::isReturn(event))
            return false;
        auto *button = qobject_cast<QAbstractButton *>(m_dialog->focusWidget());
        if (DialogKeys::isModifiedReturn(event)) {
            // Another control may make something of it (a line); the sheet sees what it leaves.
            if (!button && !m_alert)
                return false;
            event->accept();
            return true;
        }
        if (!m_alert)
            return false;
        // The alert holding the focus itself is a place to rest: nothing is pressed from there.
        if (m_dialog->focusWidget() == m_dialog) {
            event->accept();
            return true;
        }
        if (!button)
            button = m_alert->defaultButton();
        if (button && button->isEnabled() && button->isVisible())
            button->click();
        event->accept();
        return true;
    }

    QDialog *m_dialog;
    QMessageBox *m_alert;
};

} // namespace

namespace DialogKeys {

bool isReturn(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

bool isModifiedReturn(const QKeyEvent *event)
{
    return isReturn(event) && (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier;
}

void guard(QDialog *dialog)
{
    new DialogKeyGuard(dialog, nullptr);
}

void guardAlert(QMessageBox *box)
{
    new DialogKeyGuard(box, box);
}

} // namespace DialogKeys

#include "ui/kit/controls/AccessiblePress.h"

#include "ui/kit/controls/AccessibleCollection.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>

namespace {

constexpr const char *marker = "kitAccessiblePress";

class PressableAccessible final : public QAccessibleWidget {
public:
    explicit PressableAccessible(QAbstractButton *button) : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && button()->accessibleName().isEmpty()) {
            QString name = button()->text();
            name.remove(u'&');
            return name;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = button()->isChecked();
        state.pressed = button()->isDown();
        return state;
    }

    QStringList actionNames() const override
    {
        return button()->isEnabled() ? QStringList{pressAction()} : QStringList();
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction() && button()->isEnabled())
            button()->click();
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
};

QAccessibleInterface *factory(const QString &, QObject *object)
{
    auto *button = qobject_cast<QAbstractButton *>(object);
    // A button that is an item of a collection reads as that item, which keeps its press.
    if (button && AccessibleCollection::isInstalled(button->parentWidget()))
        return nullptr;
    if (button && button->property(marker).toBool())
        return new PressableAccessible(button);
    return nullptr;
}

} // namespace

namespace AccessiblePress {

void install(QAbstractButton *button)
{
    // Qt asks every registered factory for each new interface; ours answers for marked buttons.
    [[maybe_unused]] static const bool registered = (QAccessible::installFactory(factory), true);
    button->setProperty(marker, true);
    // Setting a button's text or checkability already asks for its interface, which Qt then
    // keeps: one made before the mark is dropped, so the next request makes ours.
    QAccessibleInterface *existing = QAccessible::queryAccessibleInterface(button);
    if (existing && !dynamic_cast<PressableAccessible *>(existing))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
}

} // namespace AccessiblePress

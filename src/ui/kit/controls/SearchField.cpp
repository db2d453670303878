#include "ui/kit/controls/SearchField.h"

#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/SymbolBinding.h"

#include <QAction>
#include <QLineEdit>

namespace SearchField {

void setUp(QLineEdit *field, const QString &prompt)
{
    field->setPlaceholderText(prompt);
    field->setAccessibleName(prompt);
    field->setClearButtonEnabled(true);
    // Qt's own clear action has no text: its button would be nameless.
    if (auto *clear = field->findChild<QAction *>(QStringLiteral("_q_qlineeditclearaction")))
        clear->setText(QStringLiteral("清除搜索内容"));
    // The buttons of a field's actions take their names from the actions' texts.
    auto *magnifier = new QAction(prompt, field);
    SymbolBinding::bind(magnifier, field, {QStringLiteral("magnifyingglass"), Brand::muted, 14});
    QObject::connect(magnifier, &QAction::triggered, field, [field] { field->setFocus(Qt::OtherFocusReason); });
    field->addAction(magnifier, QLineEdit::LeadingPosition);
}

} // namespace SearchField

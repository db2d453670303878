#include "ui/shell/PagePlaceholder.h"

#include "ui/kit/controls/EmptyState.h"

namespace PagePlaceholder {

QWidget *make(const QString &title, QWidget *parent)
{
    auto *state = new EmptyState(title, QString(), QStringLiteral("folder"), parent);
    state->setObjectName(QStringLiteral("pagePlaceholder"));
    return state;
}

} // namespace PagePlaceholder

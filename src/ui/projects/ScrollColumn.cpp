/*
 * Nests a content widget inside a margin holder inside a scroll area, so callers add their rows to
 * the returned column while the outer layers handle scrolling, insets and width.
 */
#include "ui/projects/ScrollColumn.h"

#include "ui/kit/controls/PageScroll.h"
#include "ui/kit/controls/ReadableWidth.h"

#include <QVBoxLayout>

ScrollColumn ScrollColumn::make(QWidget *parent, int spacing)
{
    auto *scroll = new PageScroll(parent);
    auto *holder = new QWidget(scroll);
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(24, 16, 24, 16);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    holderLayout->addWidget(new ReadableWidth(960, content, holder));
    // Takes up spare height, so short content stays at the top.
    holderLayout->addStretch(1);
    scroll->setWidget(holder);
    return {scroll, content, column};
}

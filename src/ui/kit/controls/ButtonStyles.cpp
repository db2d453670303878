#include "ui/kit/controls/ButtonStyles.h"

#include "ui/kit/theme/Fonts.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QStyle>
#include <QVariant>

namespace ButtonStyles {

namespace {

void style(QAbstractButton *button, const char *kind, bool fullWidth)
{
    button->setProperty("kitButton", QString::fromLatin1(kind));
    button->setAttribute(Qt::WA_Hover, true);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->style()->unpolish(button);
    button->style()->polish(button);
    button->updateGeometry();
}

} // namespace

void primary(QAbstractButton *button, bool fullWidth)
{
    // Medium where the family has it; a family without it (Noto Sans CJK has regular and bold
    // only) would draw the label regular, and a disabled capsule's muted label would read as a
    // field's placeholder rather than a button's.
    QFont font = Fonts::weighted(Fonts::body(), QFont::Medium);
    if (QFontInfo(font).styleName() == QFontInfo(Fonts::body()).styleName())
        font.setWeight(QFont::DemiBold);
    button->setFont(font);
    style(button, "primary", fullWidth);
}

void secondary(QAbstractButton *button, bool fullWidth)
{
    button->setFont(Fonts::body());
    style(button, "secondary", fullWidth);
}

} // namespace ButtonStyles

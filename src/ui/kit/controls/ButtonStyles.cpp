#include "ui/kit/controls/ButtonStyles.h"

#include "ui/kit/theme/Fonts.h"

#include <QAbstractButton>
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
    button->setFont(Fonts::weighted(Fonts::body(), QFont::Medium));
    style(button, "primary", fullWidth);
}

void secondary(QAbstractButton *button, bool fullWidth)
{
    button->setFont(Fonts::body());
    style(button, "secondary", fullWidth);
}

} // namespace ButtonStyles

#include "ui/kit/controls/SecondaryButton.h"

#include "ui/kit/controls/ButtonStyles.h"

SecondaryButton::SecondaryButton(const QString &title, bool fullWidth, QWidget *parent) : QPushButton(title, parent)
{
    ButtonStyles::secondary(this, fullWidth);
}

/*
 * A push button that hands itself to ButtonStyles::secondary once, during construction.
 */
#include "ui/kit/SecondaryButton.h"

#include "ui/kit/ButtonStyles.h"

SecondaryButton::SecondaryButton(const QString &title, bool fullWidth, QWidget *parent) : QPushButton(title, parent)
{
    ButtonStyles::secondary(this, fullWidth);
}

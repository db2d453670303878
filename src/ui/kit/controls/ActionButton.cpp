/*
 * Applies the primary button style first, then binds a 14-pixel symbol as the icon; with an empty
 * symbol name it stops after the style and shows text alone.
 */
#include "ui/kit/controls/ActionButton.h"

#include "ui/kit/theme/Brand.h"
#include "ui/kit/controls/ButtonStyles.h"
#include "ui/kit/theme/SymbolBinding.h"

ActionButton::ActionButton(const QString &title, const QString &systemImage, bool fullWidth, QWidget *parent)
    : QPushButton(title, parent), m_systemImage(systemImage)
{
    ButtonStyles::primary(this, fullWidth);
    if (m_systemImage.isEmpty())
        return;
    const int side = 14;
    setIconSize(QSize(side, side));
    SymbolBinding::bind(this, {m_systemImage, Brand::onAccent, side, Brand::muted});
}

#include "ui/kit/controls/ActionButton.h"

#include "ui/kit/theme/Brand.h"
#include "ui/kit/controls/ButtonStyles.h"
#include "ui/kit/theme/Icons.h"

#include <QEvent>

ActionButton::ActionButton(const QString &title, const QString &systemImage, bool fullWidth, QWidget *parent)
    : QPushButton(title, parent), m_systemImage(systemImage)
{
    ButtonStyles::primary(this, fullWidth);
    updateIcon();
}

void ActionButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        updateIcon();
}

void ActionButton::updateIcon()
{
    if (m_systemImage.isEmpty())
        return;
    const int side = 14;
    setIconSize(QSize(side, side));
    setIcon(Icons::symbol(m_systemImage, Brand::onAccent.resolve(this), Brand::muted.resolve(this), side));
}

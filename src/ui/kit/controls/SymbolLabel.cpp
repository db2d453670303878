#include "ui/kit/controls/SymbolLabel.h"

#include "ui/kit/theme/Icons.h"

#include <QEvent>

SymbolLabel::SymbolLabel(const QString &name, BrandColor color, int size, QWidget *parent)
    : QLabel(parent), m_name(name), m_color(color), m_size(size)
{
    setFixedSize(size, size);
    setAlignment(Qt::AlignCenter);
    redraw();
}

void SymbolLabel::setSymbol(const QString &name, BrandColor color)
{
    if (name == m_name && color == m_color)
        return;
    m_name = name;
    m_color = color;
    redraw();
}

void SymbolLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        redraw();
}

void SymbolLabel::redraw()
{
    setPixmap(Icons::pixmap(m_name, m_color.resolve(this), m_size));
}

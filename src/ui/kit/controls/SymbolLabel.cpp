/*
 * Binds a symbol at construction and again on a real change; the size given to the binding is the
 * unscaled one.
 */
#include "ui/kit/controls/SymbolLabel.h"

#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/SymbolBinding.h"

SymbolLabel::SymbolLabel(const QString &name, BrandColor color, int size, QWidget *parent)
    : QLabel(parent), m_name(name), m_color(color), m_size(size)
{
    setFixedSize(Fonts::scaled(size), Fonts::scaled(size)); // the symbol's drawn size
    setAlignment(Qt::AlignCenter);
    SymbolBinding::bind(this, {m_name, m_color, m_size});
}

void SymbolLabel::setSymbol(const QString &name, BrandColor color)
{
    // A repeated name and colour costs nothing, so callers may set them freely.
    if (name == m_name && color == m_color)
        return;
    m_name = name;
    m_color = color;
    SymbolBinding::bind(this, {m_name, m_color, m_size});
}

/*
 * Turns a two-valued brand colour into a QColor or style-sheet text. A widget is reduced to its
 * palette and a palette to a dark flag, which picks the value.
 */
#include "ui/kit/theme/BrandColor.h"

#include "ui/kit/theme/Brand.h"

#include <QPalette>
#include <QWidget>

QColor BrandColor::resolve(bool darkMode) const
{
    const quint32 rgb = darkMode ? dark : light;
    // 0x2F7D0E splits into red 47, green 125 and blue 14.
    QColor color = QColor::fromRgb(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
    color.setAlphaF(float(alpha));
    return color;
}

QColor BrandColor::resolve(const QPalette &palette) const
{
    return resolve(Brand::isDark(palette));
}

QColor BrandColor::resolve(const QWidget *widget) const
{
    // The widget must not be null.
    return resolve(widget->palette());
}

QColor BrandColor::resolve(bool darkMode, double opacity) const
{
    QColor color = resolve(darkMode);
    // An opacity above 1 strengthens the colour: alpha 0.08 at 1.5 gives 0.12. The product must
    // stay within 0 to 1.
    color.setAlphaF(float(alpha * opacity));
    return color;
}

QString BrandColor::css(bool darkMode, double opacity) const
{
    const QColor color = resolve(darkMode, opacity);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

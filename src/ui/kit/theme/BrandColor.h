#pragma once

#include <QColor>
#include <QtGlobal>

class QPalette;
class QWidget;

// A palette colour with one value per appearance. It is resolved each time it is drawn, from
// the palette of the widget drawing it, so a switch of appearance needs no bookkeeping.
struct BrandColor {
    quint32 light = 0;
    quint32 dark = 0;
    double alpha = 1;

    QColor resolve(bool darkMode) const;
    QColor resolve(const QPalette &palette) const;
    QColor resolve(const QWidget *widget) const;
    // The resolved colour with its alpha multiplied by opacity.
    QColor resolve(bool darkMode, double opacity) const;
    // "rgba(r, g, b, a)" for style sheets.
    QString css(bool darkMode, double opacity = 1) const;

    friend bool operator==(const BrandColor &, const BrandColor &) = default;
};

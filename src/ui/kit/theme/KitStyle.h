#pragma once

#include <QProxyStyle>

// Fusion, with the kit's own symbols for the standard icons that widgets ask for as they are
// made. Qt reads its own from picture files, and reading one loads every image format plugin:
// the main window's menu bar alone would do that at every start.
class KitStyle final : public QProxyStyle {
    Q_OBJECT
public:
    KitStyle();

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
    // Small icons (a field's symbols, a menu's) grow with the desktop's text, as the kit's do.
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    // Kit buttons show their own focus mark; Qt's frame around their text is not drawn.
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    // Menus show the style sheet's rounded corners rather than a square window around them:
    // see-through where a compositor runs, else shaped by the theme's mask on an opaque window
    // (see-through pixels of an uncomposed window show black).
    void polish(QWidget *widget) override;
    using QProxyStyle::polish;

    // Whether the widget is a button the style sheet gives a focus mark of its own.
    static bool drawsOwnFocusMark(const QWidget *widget);
};

/*
 * Adjusts Qt's Fusion style through a few QProxyStyle overrides that leave everything else to the
 * base style. Toolbar extension arrows come from the kit's symbols, small icons scale with the
 * text, certain buttons lose Qt's focus frame, and menus may get a translucent background. The
 * focus decision reads the same dynamic properties that the style sheet's selectors match, so the
 * two have to change together.
 */
#include "ui/kit/theme/KitStyle.h"

#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Icons.h"
#include "ui/kit/theme/WindowCompositing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QMenu>
#include <QStyleFactory>
#include <QWidget>

namespace {

// An empty result means the kit has no replacement, and standardIcon then asks the base style.
QString symbolFor(QStyle::StandardPixmap icon)
{
    switch (icon) {
    case QStyle::SP_ToolBarHorizontalExtensionButton:
        return QStringLiteral("chevron.right");
    case QStyle::SP_ToolBarVerticalExtensionButton:
        return QStringLiteral("chevron.down");
    default:
        return {};
    }
}

} // namespace

KitStyle::KitStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QIcon KitStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const
{
    const QString symbol = symbolFor(icon);
    if (symbol.isEmpty())
        return QProxyStyle::standardIcon(icon, option, widget);
    // The tint is fixed into the icon's pixels here, so an icon already handed out keeps its
    // colour when the palette changes.
    const QPalette palette = widget ? widget->palette() : QApplication::palette();
    return Icons::symbol(symbol, palette.color(QPalette::ButtonText), Fonts::scaled(16));
}

int KitStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    const int size = QProxyStyle::pixelMetric(metric, option, widget);
    return metric == PM_SmallIconSize ? Fonts::scaled(size) : size;
}

bool KitStyle::drawsOwnFocusMark(const QWidget *widget)
{
    // qobject_cast returns null for a null widget too, so a primitive drawn without a widget
    // leaves here, before the property reads.
    if (!qobject_cast<const QAbstractButton *>(widget))
        return false;
    const QString kind = widget->property("kitButton").toString();
    if (kind == u"primary" || kind == u"secondary" || kind == u"row" || kind == u"link")
        return true;
    // Only the presence of these properties counts, not their value, as in the style sheet's focus
    // rules for chips and segments.
    if (widget->property("chip").isValid() || widget->property("segment").isValid())
        return true;
    // Buttons of alerts and dialog button rows wear the secondary look, ring included.
    const QWidget *parent = widget->parentWidget();
    // Only the direct parent is looked at, so a button nested deeper inside a dialog's own widgets
    // keeps Qt's frame.
    return parent && (qobject_cast<const QMessageBox *>(parent) || qobject_cast<const QDialogButtonBox *>(parent));
}

void KitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    if (element == PE_FrameFocusRect && drawsOwnFocusMark(widget))
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void KitStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    // The result is passed on rather than tested, so polishing a menu again also clears the
    // attribute once translucent windows are unavailable.
    if (qobject_cast<QMenu *>(widget))
        widget->setAttribute(Qt::WA_TranslucentBackground, WindowCompositing::translucentWindows());
}

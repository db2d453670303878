#include "ui/kit/theme/KitStyle.h"

#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Icons.h"

#include <QApplication>
#include <QMenu>
#include <QStyleFactory>
#include <QWidget>

namespace {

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
    const QPalette palette = widget ? widget->palette() : QApplication::palette();
    return Icons::symbol(symbol, palette.color(QPalette::ButtonText), Fonts::scaled(16));
}

int KitStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    const int size = QProxyStyle::pixelMetric(metric, option, widget);
    return metric == PM_SmallIconSize ? Fonts::scaled(size) : size;
}

void KitStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (qobject_cast<QMenu *>(widget))
        widget->setAttribute(Qt::WA_TranslucentBackground);
}

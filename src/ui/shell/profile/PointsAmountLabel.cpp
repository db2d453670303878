/*
 * Paints an amount and its unit side by side, choosing the type size from the text's length and
 * the width at hand. basePixelSize() gives the starting size, fittedPixelSize() lowers it until
 * the amount fits, and paintEvent() cuts the text if that was not enough. The size hints use the
 * base size, so the height asked for does not depend on the width given.
 */
#include "ui/shell/profile/PointsAmountLabel.h"

#include "core/Graphemes.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

const QString unit = QStringLiteral("积分");
constexpr int unitGap = 8;
constexpr int largeSize = 44;
constexpr int smallSize = 32;

} // namespace

PointsAmountLabel::PointsAmountLabel(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

int PointsAmountLabel::basePixelSize(const QString &amount)
{
    // Ten characters, as in "12,345,678", still get 44 pixels; eleven, as in "123,456,789", get
    // 32.
    return Graphemes::count(amount) <= 10 ? largeSize : smallSize;
}

void PointsAmountLabel::setAmount(const QString &amount)
{
    if (amount == m_amount)
        return;
    m_amount = amount;
    setAccessibleName(amount + u' ' + unit);
    // The width hint follows the text, so the layout has to ask for it again; update() alone would
    // only repaint.
    updateGeometry();
    update();
}

QFont PointsAmountLabel::amountFont(int pixelSize) const
{
    return Fonts::system(pixelSize, QFont::DemiBold);
}

int PointsAmountLabel::unitWidth() const
{
    return QFontMetrics(Fonts::caption()).horizontalAdvance(unit);
}

int PointsAmountLabel::fittedPixelSize(int width) const
{
    const int base = basePixelSize(m_amount);
    // Half the base, rounded up: 44 stops at 22 and 32 at 16. The loop ends there even if the text
    // is still too wide.
    const int floor = (base + 1) / 2;
    const int room = width - unitGap - unitWidth();
    int size = base;
    while (size > floor && QFontMetrics(amountFont(size)).horizontalAdvance(m_amount) > room)
        --size;
    return size;
}

QSize PointsAmountLabel::sizeHint() const
{
    const QFontMetrics metrics(amountFont(basePixelSize(m_amount)));
    return {metrics.horizontalAdvance(m_amount) + unitGap + unitWidth(), metrics.height()};
}

QSize PointsAmountLabel::minimumSizeHint() const
{
    // Any width will do: the amount shrinks, then ends in "…"; the height stays.
    return {unitGap + unitWidth(), sizeHint().height()};
}

void PointsAmountLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = amountFont(fittedPixelSize(width()));
    const QFontMetrics metrics(font);
    // One baseline for both texts, where the base size would put it, so the row keeps its
    // height when the amount shrinks.
    const int baseline = height() - QFontMetrics(amountFont(basePixelSize(m_amount))).descent();
    const int room = qMax(0, width() - unitGap - unitWidth());
    const QString shown = metrics.elidedText(m_amount, Qt::ElideRight, room);
    painter.setFont(font);
    painter.setPen(Brand::green.resolve(this));
    painter.drawText(QPoint(0, baseline), shown);
    painter.setFont(Fonts::caption());
    painter.setPen(Brand::muted.resolve(this));
    // Measured on the text as drawn, so the unit follows directly after a shortened amount too.
    painter.drawText(QPoint(metrics.horizontalAdvance(shown) + unitGap, baseline), unit);
}

/*
 * Paints the product mark clipped to a rounded square, with the product name beside it when asked.
 * sizeHint() and paintEvent() both take the font from nameFont() and the same spacing, so the
 * fixed size reserved is the room the painting uses.
 */
#include "ui/kit/controls/BrandLogo.h"

#include "ui/kit/theme/Artwork.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"

#include <QPainter>
#include <QPainterPath>

namespace {
const QString productName = QStringLiteral("Miravel");
constexpr int spacing = 8;
} // namespace

BrandLogo::BrandLogo(bool showName, qreal size, QWidget *parent)
    : QWidget(parent), m_showName(showName), m_size(size)
{
    setAccessibleName(productName);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont BrandLogo::nameFont() const
{
    // The name scales with the mark: size 32 gives 19.2, rounded to 19. The lower bound keeps a
    // tiny logo from asking for a font of size 0.
    return Fonts::system(qMax(1, qRound(m_size * 0.6)), QFont::Bold);
}

QSize BrandLogo::sizeHint() const
{
    const int side = qCeil(m_size);
    if (!m_showName)
        return {side, side};
    const QFontMetrics metrics(nameFont());
    return {side + spacing + metrics.horizontalAdvance(productName) + 1, qMax(side, metrics.height())};
}

void BrandLogo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF mark(0, (height() - m_size) / 2, m_size, m_size);
    QPainterPath clip;
    clip.addRoundedRect(mark, m_size * 0.22, m_size * 0.22);
    // The clip is for the artwork only; without the restore below it would cut off the name.
    painter.save();
    painter.setClipPath(clip);
    Artwork::paint(painter, QStringLiteral("BrandLogo"), mark);
    painter.restore();
    if (!m_showName)
        return;
    painter.setFont(nameFont());
    painter.setPen(Brand::text.resolve(this));
    const QRectF textRect(mark.right() + spacing, 0, width() - mark.right() - spacing, height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, productName);
}

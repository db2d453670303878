/*
 * Puts a child widget that draws the picture inside a button that handles presses and keyboard
 * focus. Resizing and focus changes all lead to place(), which sets the child's geometry and its
 * rounded mask together, then repaints the button. While focused the child is smaller than the
 * button, and paintEvent() draws the ring in the strip this leaves free.
 */
#include "ui/kit/controls/ThumbnailButton.h"

#include "ui/kit/theme/Brand.h"

#include <QPainter>
#include <QPainterPath>

ThumbnailButton::ThumbnailButton(ImageLoader *loader, qreal ratio, bool detail, Thumbnail::ContentMode mode,
                                 QWidget *parent)
    : QAbstractButton(parent), m_thumbnail(new Thumbnail(loader, QString(), ratio, detail, mode, this)), m_ratio(ratio)
{
    // The child covers the button, so presses have to pass through it to what lies beneath.
    m_thumbnail->setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ThumbnailButton::setUrl(const QString &url)
{
    m_thumbnail->setUrl(url);
    setCursor(url.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

int ThumbnailButton::heightForWidth(int width) const
{
    // A width of 320 at a ratio of 1.6 gives 200; the ratio must not be zero.
    return qRound(width / m_ratio);
}

QSize ThumbnailButton::sizeHint() const
{
    return {320, heightForWidth(320)};
}

void ThumbnailButton::resizeEvent(QResizeEvent *)
{
    place();
}

void ThumbnailButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    place();
}

void ThumbnailButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    place();
}

// Inset while focused, so the ring drawn around it shows.
void ThumbnailButton::place()
{
    // The ring covers the outer 2 pixels, so an inset of 3 leaves a gap of one pixel before the
    // picture.
    const QRect area = hasFocus() ? rect().adjusted(3, 3, -3, -3) : rect();
    m_thumbnail->setGeometry(area);
    QPainterPath corners;
    corners.addRoundedRect(QRectF(0, 0, area.width(), area.height()), 10, 10);
    // A mask is in the child's own coordinates and doesn't follow its size, so it is rebuilt from
    // (0, 0) each time.
    m_thumbnail->setMask(QRegion(corners.toFillPolygon().toPolygon()));
    update();
}

void ThumbnailButton::paintEvent(QPaintEvent *)
{
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Brand::green.resolve(this), 2));
    painter.setBrush(Qt::NoBrush);
    // Moved in by half the pen's width, so the outer half of the stroke isn't clipped at the
    // widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
}

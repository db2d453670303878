#include "ui/kit/controls/Thumbnail.h"

#include "core/rules/MediaRules.h"
#include "ui/kit/theme/Artwork.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/media/ImageLoader.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QTimer>
#include <QtMath>

#include <cmath>

namespace {

constexpr qreal spinnerPen = 2;

// An anti-aliased arc has enough spans for the raster engine to hand them to its thread pool and
// wait: a few milliseconds of the interface thread per frame for each loading tile. Each of the
// spinner's steps is drawn once per size and colour; painting then only copies pixels.
QPixmap spinnerFrame(qreal side, qreal ratio, const QColor &color, int angle)
{
    // Whole numbers: the key is made on every paint, and formatting a fraction costs more.
    const QString key = QStringLiteral("kit.thumbnail.spinner:%1:%2:%3:%4")
                            .arg(qRound(side * ratio * 4))
                            .arg(qRound(ratio * 100))
                            .arg(color.rgba())
                            .arg(angle);
    QPixmap frame;
    if (QPixmapCache::find(key, &frame))
        return frame;
    const qreal extent = side + 2 * spinnerPen; // room for the pen on every side
    const int pixels = qCeil(extent * ratio);
    frame = QPixmap(pixels, pixels);
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, spinnerPen, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(QRectF(spinnerPen, spinnerPen, side, side), -angle * 16, 270 * 16);
    painter.end();
    QPixmapCache::insert(key, frame);
    return frame;
}

// On whole device pixels, so the copied frame stays as sharp as it was drawn.
QPointF onDevicePixels(QPointF point, qreal ratio)
{
    return {std::round(point.x() * ratio) / ratio, std::round(point.y() * ratio) / ratio};
}

} // namespace

Thumbnail::Thumbnail(ImageLoader *loader, QString url, qreal ratio, bool detail, ContentMode contentMode,
                     QWidget *parent)
    : QWidget(parent), m_loader(loader), m_url(std::move(url)), m_ratio(ratio > 0 ? ratio : 1), m_detail(detail),
      m_contentMode(contentMode), m_spinner(new QTimer(this))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_spinner->setInterval(80);
    connect(m_spinner, &QTimer::timeout, this, [this] {
        m_spinAngle = (m_spinAngle + 30) % 360;
        update();
    });
    reload();
}

void Thumbnail::setUrl(const QString &url)
{
    if (url == m_url)
        return;
    m_url = url;
    reload();
}

void Thumbnail::setRatio(qreal ratio)
{
    m_ratio = ratio > 0 ? ratio : 1;
    m_scaled = {};
    updateGeometry();
    update();
}

void Thumbnail::setDetail(bool detail)
{
    if (detail == m_detail)
        return;
    m_detail = detail;
    reload();
}

void Thumbnail::setContentMode(ContentMode mode)
{
    m_contentMode = mode;
    m_scaled = {};
    update();
}

void Thumbnail::reload()
{
    m_fallback = false; // a new picture gets its own resized try
    startLoad();
}

void Thumbnail::startLoad()
{
    delete m_request; // an older load must not deliver any more
    m_image = {};
    m_scaled = {};
    if (m_url.isEmpty() || !m_loader) {
        m_requested.clear();
        setState(State::placeholder);
        return;
    }
    m_requested = m_fallback ? m_url : MediaRules::thumbnailURL(m_url, m_detail ? 1280 : 640);
    m_request = new QObject(this);
    setState(State::loading);
    // Decoded at the size shown once laid out, else at the width the address asks for.
    const int bound = m_detail ? 1280 : 640;
    // A widget is laid out before it shows, so a visible one has its real size.
    const bool laidOut = (isVisible() || testAttribute(Qt::WA_Resized)) && !size().isEmpty();
    const QSize shown = laidOut ? (frame().size() * devicePixelRatioF()).toSize() : QSize(bound, bound);
    const Qt::AspectRatioMode mode = laidOut && m_contentMode == ContentMode::fill ? Qt::KeepAspectRatioByExpanding
                                                                                   : Qt::KeepAspectRatio;
    m_loader->loadScaled(m_requested, shown, mode, m_request, [this](const QImage &image) { loaded(image); });
}

void Thumbnail::loaded(const QImage &image)
{
    delete m_request;
    if (!image.isNull()) {
        m_image = image;
        m_scaled = {};
        setState(State::loaded);
        return;
    }
    if (!m_fallback) {
        m_fallback = true;
        startLoad();
        return;
    }
    setState(State::placeholder);
}

void Thumbnail::setState(State state)
{
    m_state = state;
    if (state == State::loading && isVisible())
        m_spinner->start();
    else if (state != State::loading)
        m_spinner->stop();
    update();
}

void Thumbnail::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_state == State::loading)
        m_spinner->start();
}

void Thumbnail::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_spinner->stop();
}

int Thumbnail::heightForWidth(int width) const
{
    return qRound(width / m_ratio);
}

QSize Thumbnail::sizeHint() const
{
    return {160, heightForWidth(160)};
}

QRectF Thumbnail::frame() const
{
    QSizeF size(m_ratio, 1);
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    const QRectF area(rect());
    return QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

void Thumbnail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = frame();
    const qreal ratio = devicePixelRatioF();
    QRectF picture;
    if (m_state == State::loaded) {
        const QSize target = (box.size() * ratio).toSize();
        if (m_scaled.isNull() || m_scaled.size() != target) {
            const QSize scaledSize = m_image.size().scaled(target, m_contentMode == ContentMode::fill
                                                                       ? Qt::KeepAspectRatioByExpanding
                                                                       : Qt::KeepAspectRatio);
            m_scaled = QPixmap::fromImage(m_image.scaled(scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            m_scaled.setDevicePixelRatio(ratio);
        }
        // On whole device pixels: a copy, where a fraction of a pixel would resample the picture.
        const QSizeF shown = QSizeF(m_scaled.size()) / ratio;
        picture = QRectF(onDevicePixels(box.center() - QPointF(shown.width() / 2, shown.height() / 2), ratio), shown);
    }
    if (!picture.contains(box)) // a picture that fills the frame hides the chip
        painter.fillRect(box, Brand::chip.resolve(this));
    painter.setClipRect(box);
    switch (m_state) {
    case State::loaded:
        painter.drawPixmap(picture.topLeft(), m_scaled);
        break;
    case State::loading: {
        const qreal side = qMin<qreal>(18, qMin(box.width(), box.height()) / 3);
        const QPointF corner = box.center() - QPointF(side / 2 + spinnerPen, side / 2 + spinnerPen);
        painter.drawPixmap(onDevicePixels(corner, ratio), spinnerFrame(side, ratio, Brand::muted.resolve(this), m_spinAngle));
        break;
    }
    case State::placeholder:
        Artwork::paint(painter, QStringLiteral("EmptyCover"), box.adjusted(12, 12, -12, -12));
        break;
    }
}

/*
 * Paints a round picture that falls back to the first character of a name. Setting a new address
 * clears the held image and starts a load; the answer arrives later in a callback that stores it
 * and asks for a repaint. Painting looks only at whether an image is held, so a pending or absent
 * picture needs no state of its own.
 */
#include "ui/shell/Avatar.h"

#include "core/Graphemes.h"
#include "core/rules/MediaRules.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/media/ImageLoader.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

Avatar::Avatar(ImageLoader *loader, QString url, QString name, int size, QWidget *parent)
    : QWidget(parent), m_loader(loader), m_url(std::move(url)), m_name(std::move(name)), m_size(size)
{
    setFixedSize(size, size);
    // Clicks pass through to the widget underneath, so an avatar placed on a button or row does
    // not swallow them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    load();
}

QString Avatar::initial(const QString &name)
{
    return Graphemes::prefix(name, 1);
}

void Avatar::setUrl(const QString &url)
{
    if (url == m_url)
        return;
    m_url = url;
    load();
}

void Avatar::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    update();
}

void Avatar::load()
{
    // Dropped before the new request, so the old picture never stands beside a new address; the
    // initial shows meanwhile.
    m_image = QImage();
    update();
    if (m_url.isEmpty() || !m_loader)
        return;
    const QString requested = m_url;
    const QPointer<Avatar> self(this);
    m_loader->load(MediaRules::thumbnailURL(m_url, imageWidth), this, [self, requested](const QImage &image) {
        // An answer for an address this avatar no longer shows is dropped.
        if (!self || self->m_url != requested)
            return;
        self->m_image = image;
        self->update();
    });
}

void Avatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool dark = Brand::isDark(palette());
    const QRectF circle = QRectF(QPointF(0, 0), QSizeF(m_size, m_size));
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.setClipPath(clip);
    painter.fillPath(clip, Brand::chip.resolve(dark));

    if (!m_image.isNull()) {
        // Fill the circle, cropping the longer side around the centre.
        const QSizeF scaled = QSizeF(m_image.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
        // A 128 by 64 image in a 40 pixel circle scales to 80 by 40 and starts at x = 20 - 40 =
        // -20; the clip cuts 20 pixels from either side.
        const QRectF target(circle.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
        painter.drawImage(target, m_image);
        return;
    }
    const QString letter = initial(m_name);
    if (letter.isEmpty())
        return;
    painter.setFont(Fonts::unscaled(qRound(m_size * 0.45), QFont::DemiBold)); // fits the circle
    painter.setPen(Brand::soft.resolve(dark));
    painter.drawText(circle, Qt::AlignCenter, letter);
}

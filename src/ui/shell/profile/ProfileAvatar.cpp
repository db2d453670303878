/*
 * Paints a round avatar that loads its picture on demand. setUrl() starts a load when the address
 * changes, and the answer is kept in m_image and triggers a repaint. paintEvent() picks one of
 * three contents: a person symbol without an address, the picture once it is there, and the brand
 * logo while it is awaited or when it came back null.
 */
#include "ui/shell/profile/ProfileAvatar.h"

#include "core/rules/MediaRules.h"
#include "ui/kit/media/ImageLoader.h"
#include "ui/kit/theme/Artwork.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

ProfileAvatar::ProfileAvatar(ImageLoader *loader, QWidget *parent) : QWidget(parent), m_loader(loader)
{
    setObjectName(QStringLiteral("profileAvatar"));
    setFixedSize(side, side);
    setAccessibleName(QStringLiteral("个人头像"));
}

void ProfileAvatar::setUrl(const QString &url)
{
    if (url == m_url)
        return;
    m_url = url;
    load();
}

void ProfileAvatar::load()
{
    // The old picture is dropped before the new one is requested, so it never appears under the
    // new address. With an empty address the work ends here and the symbol is painted.
    m_image = QImage();
    update();
    if (m_url.isEmpty() || !m_loader)
        return;
    const QString requested = m_url;
    const QPointer<ProfileAvatar> self(this);
    m_loader->load(MediaRules::thumbnailURL(m_url, imageWidth), this, [self, requested](const QImage &image) {
        // An answer for an address no longer shown is dropped.
        if (!self || self->m_url != requested)
            return;
        self->m_image = image;
        self->update();
    });
}

void ProfileAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool dark = Brand::isDark(palette());
    const QRectF circle(0, 0, side, side);
    QPainterPath clip;
    clip.addEllipse(circle);
    // The clip stays in force for the rest of the method, so the square picture is cut to the
    // circle as well.
    painter.setClipPath(clip);
    painter.fillPath(clip, Brand::green.resolve(dark, 0.12));

    if (m_url.isEmpty()) {
        const int symbol = 26;
        const QPixmap person = Icons::pixmap(QStringLiteral("person.fill"), Brand::green.resolve(dark), symbol,
                                             devicePixelRatioF());
        painter.drawPixmap(QPointF((side - symbol) / 2.0, (side - symbol) / 2.0), person);
        return;
    }
    if (!m_image.isNull()) {
        // Fill the circle, cropping the longer side around the centre.
        const QSizeF scaled = QSizeF(m_image.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
        // A 200 by 100 picture becomes twice as wide as the circle, and half the circle's width is
        // cut off at each end.
        painter.drawImage(QRectF(circle.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), m_image);
        return;
    }
    Artwork::paint(painter, QStringLiteral("BrandLogo"), circle.adjusted(12, 12, -12, -12));
}

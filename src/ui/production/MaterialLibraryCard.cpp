/*
 * Shows one material as a pressable tile, with the picture on top and the name and production
 * badge below. display() stores the entry it is given and passes its values to the child widgets,
 * so one card can be filled again with another material. Resizing cuts the card and the picture to
 * rounded corners, and painting draws the panel and its outline behind the children.
 */
#include "ui/production/MaterialLibraryCard.h"

#include "core/rules/Tasks.h"
#include "ui/kit/controls/ElidedLabel.h"
#include "ui/kit/controls/MaterialProductionBadge.h"
#include "ui/kit/controls/Thumbnail.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Tone.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

MaterialLibraryCard::MaterialLibraryCard(ImageLoader *images, QWidget *parent)
    : QAbstractButton(parent), m_thumbnail(new Thumbnail(images, QString(), 1, false, Thumbnail::ContentMode::fill, this)),
      m_name(new ElidedLabel(QString(), 2, this)), m_badge(new MaterialProductionBadge(JSON::object(), this))
{
    setObjectName(QStringLiteral("materialCard"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Presses on the picture fall through to the card, which is the button.
    m_thumbnail->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1); // the outline shows around the picture
    column->setSpacing(0);
    column->addWidget(m_thumbnail);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(12, 12, 12, 12);
    texts->setSpacing(6);
    m_name->setFont(Fonts::headline());
    Tones::apply(m_name, Tone::text);
    texts->addWidget(m_name);
    texts->addWidget(m_badge, 0, Qt::AlignLeft);
    column->addLayout(texts);
}

void MaterialLibraryCard::display(const JSON &entry, const JSON &task)
{
    // Kept whole because a click handler reads it back through entry() to know which material to
    // open.
    m_entry = entry;
    m_thumbnail->setUrl(mainVersion(entry).text(u"imageUrl"));
    m_name->setText(entry.text(u"name"));
    m_badge->setTask(task);
    setAccessibleName(entry.text(u"name"));
}

void MaterialLibraryCard::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    // The mask clips child widgets too, which the rounded painting below cannot do.
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
    // Only the picture's top corners follow the card's.
    const QRectF picture(QPointF(0, 0), QSizeF(m_thumbnail->size()));
    QPainterPath top;
    top.setFillRule(Qt::WindingFill); // the two shapes overlap; both count
    top.addRoundedRect(picture, 11, 11);
    // Covers the lower half so the bottom corners stay square: for a picture 160 high the plain
    // rectangle runs from 80 to 160.
    top.addRect(picture.adjusted(0, picture.height() / 2, 0, 0));
    m_thumbnail->setMask(QRegion(top.simplified().toFillPolygon().toPolygon()));
}

void MaterialLibraryCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Focus shows in the outline's colour, since this override paints no style focus frame.
    painter.setPen(QPen(hasFocus() ? Brand::green.resolve(this) : Brand::border.resolve(this), 1));
    painter.setBrush(Brand::panel.resolve(this));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

/*
 * Builds a checkable button from child widgets placed by hand: a square picture on top, name and
 * caption in the strip below, a mark in the picture's corner and an outline over everything. The
 * button's checked state is the only record of the selection; when it toggles, the mark is bound
 * again and the card repaints. The card paints its own background, but its children draw over
 * that, so the outline is painted through an event filter on the topmost child.
 */
#include "ui/kit/controls/MaterialCard.h"

#include "core/rules/Labels.h"
#include "core/rules/Tasks.h"
#include "ui/kit/controls/AccessiblePress.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/controls/ElidedLabel.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/SymbolBinding.h"
#include "ui/kit/controls/Thumbnail.h"
#include "ui/kit/theme/Tone.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

MaterialCard::MaterialCard(const JSON &material, ImageLoader *loader, QWidget *parent)
    : QAbstractButton(parent), m_id(material.id())
{
    const QString picture = mainVersion(material).text(u"imageUrl");
    const QString name = material.text(u"name");
    setObjectName(QStringLiteral("material_") + m_id);
    setCheckable(true);
    AccessiblePress::install(this);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_thumbnail = new Thumbnail(loader, picture, 1, false, Thumbnail::ContentMode::fill, this);
    // The children let the mouse through, so a click anywhere on the card reaches the button and
    // toggles it.
    m_thumbnail->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_mark = new QLabel(this);
    m_mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_text = new QWidget(this);
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QVBoxLayout(m_text);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(4);
    auto *title = new ElidedLabel(name.isEmpty() ? QStringLiteral("未命名") : name, 2, m_text);
    title->setObjectName(QStringLiteral("materialName"));
    title->setFont(Fonts::headline());
    Tones::apply(title, Tone::text);
    // A missing picture takes precedence: the caption then says so and the type is not shown.
    auto *caption = new QLabel(picture.isEmpty() ? QStringLiteral("暂无图片") : statusLabel(material.text(u"type")), m_text);
    caption->setObjectName(QStringLiteral("materialCaption"));
    caption->setFont(Fonts::caption());
    Tones::apply(caption, Tone::muted);
    layout->addWidget(title);
    layout->addWidget(caption);
    m_outline = new QWidget(this);
    m_outline->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_outline->installEventFilter(this);
    setAccessibleName(title->text());
    connect(this, &QAbstractButton::toggled, this, [this] {
        updateMark();
        update();
    });
    updateMark();
}

// Finds the label by the object name set in the constructor, so the two names must stay the same:
// a failed lookup would give null, which is dereferenced here.
QString MaterialCard::nameText() const
{
    return findChild<ElidedLabel *>(QStringLiteral("materialName"))->text();
}

QString MaterialCard::captionText() const
{
    return findChild<QLabel *>(QStringLiteral("materialCaption"))->text();
}

void MaterialCard::setChosen(bool chosen)
{
    setChecked(chosen);
}

// The square picture takes as much height as the width, and the text adds what its layout needs at
// that width; resizeEvent splits the height the same way.
int MaterialCard::heightForWidth(int width) const
{
    return width + m_text->layout()->totalHeightForWidth(width);
}

QSize MaterialCard::sizeHint() const
{
    return {160, heightForWidth(160)};
}

void MaterialCard::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    const int side = width();
    m_thumbnail->setGeometry(0, 0, side, side);
    m_text->setGeometry(0, side, side, height() - side);
    m_outline->setGeometry(rect());
    m_outline->raise();
    const QSize mark = m_mark->sizeHint();
    m_mark->setGeometry(side - mark.width() - 6, 6, mark.width(), mark.height());
}

void MaterialCard::updateMark()
{
    const bool on = isChecked();
    // The open circle lies over the picture, white in either appearance.
    SymbolBinding::bind(m_mark, {on ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                                 on ? Brand::green : Brand::fixed(0xFFFFFF), 20});
    // The mark is in no layout, so it is sized to the new symbol here and then put 6 pixels from
    // the right edge: a mark 20 wide on a card 160 wide lands at x = 134.
    m_mark->adjustSize();
    const int side = width();
    m_mark->move(side - m_mark->width() - 6, 6);
}

void MaterialCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Brand::panel.resolve(this));
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

bool MaterialCard::eventFilter(QObject *watched, QEvent *event)
{
    // Painting on the outline is allowed here because its paint event is being delivered;
    // returning true keeps its own paint handler from running.
    if (watched == m_outline && event->type() == QEvent::Paint) {
        paintOutline();
        return true;
    }
    return QAbstractButton::eventFilter(watched, event);
}

void MaterialCard::paintOutline()
{
    QPainter painter(m_outline);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    const qreal stroke = on ? 2 : 1;
    const QRectF whole(m_outline->rect());
    QPainterPath rounded;
    rounded.addRoundedRect(whole, 12, 12);
    QPainterPath corners;
    corners.addRect(whole);
    // The picture's square corners are covered with the colour behind the card.
    painter.fillPath(corners.subtracted(rounded), palette().color(QPalette::Window));
    painter.setPen(QPen(on ? Brand::green.resolve(this) : Brand::border.resolve(this), stroke));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the rectangle shrinks by half the stroke, 1 pixel for the
    // 2-pixel border of a checked card; otherwise the widget's edge would cut off the outer half.
    painter.drawRoundedRect(whole.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2), 12, 12);
}

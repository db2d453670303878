#include "ui/kit/controls/ToggleSwitch.h"

#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"

#include <QEvent>
#include <QPainter>

namespace {

// Design lengths; the switch grows with the text as symbols and marks do.
constexpr int designSpacing = 12; // between the label and the track
constexpr int designInset = 2;    // between the track's edge and the knob
constexpr int ring = 3;           // room for the focus ring around the track: a fixed line, as the button's

int spacing()
{
    return Fonts::scaled(designSpacing);
}

} // namespace

ToggleSwitch::ToggleSwitch(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // With a label it is a row: the label leading, the switch at the trailing edge.
    setSizePolicy(text.isEmpty() ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (!text.isEmpty())
        setAccessibleName(text);
}

QSize ToggleSwitch::trackSize()
{
    return {Fonts::scaled(36), Fonts::scaled(20)};
}

QRect ToggleSwitch::trackRect() const
{
    const QSize track = trackSize();
    const int x = (layoutDirection() == Qt::RightToLeft ? ring : width() - ring - track.width());
    return {QPoint(x, (height() - track.height()) / 2), track};
}

QSize ToggleSwitch::sizeHint() const
{
    const QSize track = trackSize() + QSize(2 * ring, 2 * ring);
    if (text().isEmpty())
        return track;
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + spacing() + track.width(), qMax(track.height(), metrics.height())};
}

QSize ToggleSwitch::minimumSizeHint() const
{
    return sizeHint();
}

bool ToggleSwitch::event(QEvent *event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        m_hovered = event->type() == QEvent::HoverEnter;
        update();
    }
    return QAbstractButton::event(event);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    const bool enabled = isEnabled();
    const QRect track = trackRect();

    if (!text().isEmpty()) {
        painter.setPen((enabled ? Brand::text : Brand::muted).resolve(this));
        QRect label = rect();
        if (layoutDirection() == Qt::RightToLeft)
            label.setLeft(track.right() + 1 + spacing());
        else
            label.setRight(track.left() - spacing());
        painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
                         fontMetrics().elidedText(text(), Qt::ElideRight, label.width()));
    }

    if (!enabled)
        painter.setOpacity(0.45);
    const qreal radius = track.height() / 2.0;
    // Off: a grey track that stands off panel and canvas alike; on: the accent of a chosen control.
    const double offStrength = m_hovered && enabled ? 0.55 : 0.4;
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? Brand::accentFill.resolve(this) : Brand::muted.resolve(Brand::isDark(palette()), offStrength));
    painter.drawRoundedRect(QRectF(track), radius, radius);
    if (isDown() && enabled) {
        painter.setBrush(Brand::selection.resolve(this));
        painter.drawRoundedRect(QRectF(track), radius, radius);
    }

    const int inset = Fonts::scaled(designInset);
    const int knob = track.height() - 2 * inset;
    const int knobX =
        on == (layoutDirection() == Qt::LeftToRight) ? track.right() + 1 - inset - knob : track.left() + inset;
    const QRectF knobRect(knobX, track.top() + inset, knob, knob);
    painter.setBrush(QColor(Qt::white));
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.drawEllipse(knobRect);

    // The kit's focus mark: an accent ring around the track.
    if (hasFocus()) {
        painter.setOpacity(1);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Brand::green.resolve(this), 1.5));
        const QRectF outline = QRectF(track).adjusted(-2, -2, 2, 2);
        painter.drawRoundedRect(outline, outline.height() / 2, outline.height() / 2);
    }
}

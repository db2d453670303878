/*
 * Draws one episode as a card-like button whose texts all derive from the episode's JSON.
 * setEpisode() stores new data and showEpisode() writes it to the labels, the object name and the
 * accessibility texts; the static text functions need no widget and can be used alone. The frame,
 * hover tint and badge background are painted by the row itself, beneath its child labels. Mouse
 * clicks and the Return, Enter and Space keys all end in the button's clicked signal.
 */
#include "ui/projects/EpisodeRow.h"

#include "core/rules/MediaRules.h"
#include "ui/kit/controls/ElidedLabel.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/SymbolBinding.h"
#include "ui/kit/theme/Tone.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

EpisodeRow::EpisodeRow(const JSON &episode, QWidget *parent)
    : QAbstractButton(parent), m_episode(episode), m_badge(new QLabel(this)), m_title(new ElidedLabel({}, 2, this)),
      m_status(new QLabel(this)), m_chevron(new QLabel(this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    // The labels cover most of the row. Letting mouse events pass through them keeps the whole
    // surface clickable and lets the row itself receive the press.
    for (QWidget *child : {static_cast<QWidget *>(m_badge), static_cast<QWidget *>(m_title),
                           static_cast<QWidget *>(m_status), static_cast<QWidget *>(m_chevron)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_badge->setObjectName(QStringLiteral("episodeBadge"));
    m_badge->setFont(Fonts::system(18, QFont::DemiBold));
    m_badge->setContentsMargins(12, 14, 12, 14);
    m_badge->setAlignment(Qt::AlignCenter);
    Tones::apply(m_badge, Tone::muted);
    m_title->setObjectName(QStringLiteral("episodeTitle"));
    m_title->setFont(Fonts::headline());
    Tones::apply(m_title, Tone::text);
    m_status->setObjectName(QStringLiteral("episodeStatus"));
    m_status->setFont(Fonts::footnote());

    auto *text = new QVBoxLayout;
    text->setSpacing(8);
    text->addWidget(m_title);
    text->addWidget(m_status);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    row->addLayout(text, 1);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    SymbolBinding::bind(m_chevron, {QStringLiteral("chevron.right"), Brand::muted, 12});
    showEpisode();
}

void EpisodeRow::setEpisode(const JSON &episode)
{
    // Polling often delivers the same data again; equal data returns here and spares the label
    // updates and the new layout pass.
    if (episode == m_episode)
        return;
    m_episode = episode;
    showEpisode();
}

QString EpisodeRow::badgeText(const JSON &episode)
{
    return MediaRules::padded(episode.text(u"index"), 2);
}

QString EpisodeRow::titleText(const JSON &episode)
{
    const QString title = episode.text(u"title");
    // The index is used as it arrives, without padding: index 7 with title "A" gives "第 7 集 · A",
    // while badgeText() pads the same index to "07".
    QString line = QStringLiteral("第 ") + episode.text(u"index") + QStringLiteral(" 集");
    if (!title.isEmpty())
        line += QStringLiteral(" · ") + title;
    return line;
}

// The status outranks the video: an episode that is processing or failed says so even if it
// already has a videoUrl. Any other status, including an empty one, is decided by whether videoUrl
// is set. `failed` may be null; otherwise it is written in every case, so the caller need not
// reset it.
QString EpisodeRow::statusText(const JSON &episode, bool *failed)
{
    const QString status = episode.text(u"status");
    if (failed)
        *failed = status == u"failed";
    if (status == u"processing")
        return QStringLiteral("剧本解析中");
    if (status == u"failed")
        return QStringLiteral("剧本解析失败");
    if (!episode.text(u"videoUrl").isEmpty())
        return QStringLiteral("已有成片 · 继续制作");
    return QStringLiteral("进入制作");
}

// The one place where episode data reaches the widgets. It runs from the constructor too, so the
// labels must exist and be laid out before it is called.
void EpisodeRow::showEpisode()
{
    setObjectName(QStringLiteral("episode_") + m_episode.id());
    m_badge->setText(badgeText(m_episode));
    m_title->setText(titleText(m_episode));
    bool failed = false;
    m_status->setText(statusText(m_episode, &failed));
    Tones::apply(m_status, failed ? Tone::danger : Tone::green);
    setAccessibleName(m_title->text());
    setAccessibleDescription(m_status->text());
    // The vertical size policy is fixed, so the height comes from sizeHint(); the parent layout
    // must be told that a title or status of another length may have changed it.
    updateGeometry();
}

QString EpisodeRow::badge() const
{
    return m_badge->text();
}

QString EpisodeRow::title() const
{
    return m_title->text();
}

QString EpisodeRow::status() const
{
    return m_status->text();
}

// Answers from the label's "tone" property, not from the episode, so it reports the tone the label
// carries and depends on the theme code keeping that property current.
bool EpisodeRow::statusIsDanger() const
{
    return m_status->property("tone").toString() == u"danger";
}

// QAbstractButton does not take its size from a layout, so the height is fetched from the row
// layout here. The width of 480 is just a preference, as the horizontal policy lets the row grow.
QSize EpisodeRow::sizeHint() const
{
    return {480, layout()->sizeHint().height()};
}

QSize EpisodeRow::minimumSizeHint() const
{
    return {240, layout()->minimumSize().height()};
}

void EpisodeRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = hasFocus();
    const qreal stroke = focused ? 2 : 1;
    // A pen is centred on its path, so half its width would fall outside the widget and be
    // clipped. With a 2 pixel focus stroke on a row 100 wide, the frame runs from 1 to 99 and the
    // stroke covers 0 to 100.
    const QRectF frame = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    painter.setPen(QPen(focused ? Brand::green.resolve(this) : Brand::border.resolve(this), stroke));
    painter.setBrush(Brand::panel.resolve(this));
    painter.drawRoundedRect(frame, 12, 12);
    // Hover counts just for an enabled row, while a pressed row is tinted wherever the pointer is,
    // which also gives feedback for a press with Space.
    if ((underMouse() && isEnabled()) || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Brand::hover.resolve(this));
        painter.drawRoundedRect(frame, 12, 12);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Brand::border.resolve(this));
    // Painted last so that the hover tint does not cover it. The label draws its text on top
    // afterwards, since children are painted after their parent.
    painter.drawRoundedRect(QRectF(m_badge->geometry()), 8, 8);
}

void EpisodeRow::keyPressEvent(QKeyEvent *event)
{
    // A link opens with Return as well as with Space.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isEnabled()) {
        click();
        return;
    }
    // Other keys keep the standard behaviour; Space in particular is handled there. Return on a
    // disabled row falls through to here as well.
    QAbstractButton::keyPressEvent(event);
}

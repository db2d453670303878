/*
 * Shows one episode's title, status and video area, which is in one of three states: a note
 * without a video, a poster with a play button, or a running player. showEpisode() picks the state
 * from the current data, and play() makes the step from poster to player. m_url remembers the
 * address last shown, so an update that leaves it unchanged does not interrupt playback. The
 * poster has no class of its own; its background is painted through an event filter.
 */
#include "ui/projects/EpisodeVideoCard.h"

#include "ui/kit/controls/StatusBadge.h"
#include "ui/kit/controls/SurfaceCard.h"
#include "ui/kit/media/NativePlayer.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/SymbolBinding.h"
#include "ui/kit/theme/Tone.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

EpisodeVideoCard::EpisodeVideoCard(const JSON &episode, QWidget *parent) : QWidget(parent), m_episode(episode)
{
    auto *card = new SurfaceCard(12, this);
    m_column = card->content();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    m_title = new QLabel(card);
    m_title->setObjectName(QStringLiteral("videoTitle"));
    m_title->setFont(Fonts::headline());
    m_title->setWordWrap(true);
    Tones::apply(m_title, Tone::text);
    m_badge = new StatusBadge({}, card);
    m_badge->setObjectName(QStringLiteral("videoStatus"));
    top->addWidget(m_title, 1);
    top->addWidget(m_badge, 0, Qt::AlignVCenter);

    m_poster = new QWidget(card);
    m_poster->setObjectName(QStringLiteral("videoPoster"));
    m_poster->setFixedHeight(200);
    // The filter is how this card gets to paint the plain QWidget; see eventFilter().
    m_poster->installEventFilter(this);
    auto *posterLayout = new QVBoxLayout(m_poster);
    m_play = new QToolButton(m_poster);
    m_play->setObjectName(QStringLiteral("playVideo"));
    m_play->setToolTip(QStringLiteral("播放"));
    m_play->setAccessibleName(QStringLiteral("播放"));
    m_play->setAutoRaise(true);
    m_play->setIconSize(QSize(48, 48));
    m_play->setCursor(Qt::PointingHandCursor);
    connect(m_play, &QToolButton::clicked, this, &EpisodeVideoCard::play);
    posterLayout->addWidget(m_play, 0, Qt::AlignCenter);

    m_noVideo = new QLabel(QStringLiteral("暂未上传成片"), card);
    m_noVideo->setObjectName(QStringLiteral("noVideo"));
    m_noVideo->setFont(Fonts::body());
    Tones::apply(m_noVideo, Tone::muted);

    card->content()->addLayout(top);
    card->content()->addWidget(m_poster);
    card->content()->addWidget(m_noVideo);
    SymbolBinding::bind(m_play, {QStringLiteral("play.circle.fill"), Brand::text, 48});
    // Must come last: it writes to the labels, the badge, the poster and the play button built
    // above.
    showEpisode();
}

void EpisodeVideoCard::setEpisode(const JSON &episode)
{
    if (episode == m_episode)
        return;
    m_episode = episode;
    showEpisode();
}

QString EpisodeVideoCard::titleText(const JSON &episode)
{
    return QStringLiteral("第 ") + episode.text(u"index") + QStringLiteral(" 集 · ") + episode.text(u"title");
}

QString EpisodeVideoCard::title() const
{
    return m_title->text();
}

NativePlayer *EpisodeVideoCard::player() const
{
    return m_player;
}

// isHidden() reports the label's own flag. isVisible() would also be false whenever the card or
// one of its ancestors is not on screen.
bool EpisodeVideoCard::showsNoVideo() const
{
    return !m_noVideo->isHidden();
}

void EpisodeVideoCard::showEpisode()
{
    setObjectName(QStringLiteral("video_") + m_episode.id());
    m_title->setText(titleText(m_episode));
    setAccessibleName(m_title->text()); // the card's name in the page's list
    m_badge->setValue(m_episode.text(u"status"));
    const QString url = m_episode.text(u"videoUrl");
    // The comparison must come before m_url is overwritten. A title or status change with the same
    // address skips this branch and leaves the player running.
    if (url != m_url && m_player) {
        // Another video now: the old player goes, the new one waits for the user.
        m_player->hide();
        // Deletion is deferred to the event loop, since the player may still be in the middle of
        // handling an event. Hiding it first takes it off the page at once, and clearing the
        // pointer lets play() build a new one.
        m_player->deleteLater();
        m_player = nullptr;
    }
    m_url = url;
    m_noVideo->setVisible(url.isEmpty());
    // While a player exists the poster stays hidden; otherwise a mere status update would bring it
    // back beside the running video.
    m_poster->setVisible(!url.isEmpty() && !m_player);
    m_play->setAccessibleDescription(m_title->text());
}

void EpisodeVideoCard::play()
{
    // A second call while a player exists would stack another one below the first, and without an
    // address there is nothing to play.
    if (m_player || m_url.isEmpty())
        return;
    // The user started it, so it plays at once.
    m_player = new NativePlayer(m_url, true, std::nullopt, m_poster->parentWidget());
    m_player->setObjectName(QStringLiteral("videoPlayer"));
    // The player takes the place directly below the poster, which stays in the layout but hidden
    // so that showEpisode() can bring it back. If the poster is at index 1, the player goes to
    // index 2, ahead of the "no video" note.
    m_column->insertWidget(m_column->indexOf(m_poster) + 1, m_player);
    m_poster->hide();
    // The play button that had the focus has just vanished with the poster, so keyboard focus
    // moves on to the player.
    m_player->setFocus();
}

bool EpisodeVideoCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_poster && event->type() == QEvent::Paint) {
        QPainter painter(m_poster);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Brand::chip.resolve(m_poster));
        painter.drawRoundedRect(QRectF(m_poster->rect()), 8, 8);
        // Returning true ends the handling, so the poster's own paint code does not run
        // afterwards. The play button is a separate widget and still gets its own paint event.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

/*
 * Drives one media engine and condenses its reports into a state text, a failure text, a ratio and
 * a resolution, each announced only when it changes. Commands go down to the engine; reports come
 * back through the four connections made in the constructor. While a failure is set, time control
 * reports are ignored until `retry()` clears it.
 */
#include "PlayerController.h"

#include "ui/kit/media/PlayerModule.h"

#include <cmath>

namespace {

QString loadingText()
{
    return QStringLiteral("正在加载…");
}

QString endedText()
{
    return QStringLiteral("播放结束");
}

// Cycles 1 → 1.5 → 2 → 0.5 → 1, so four presses return to the starting speed.
float nextSpeed(float speed)
{
    // Exact comparisons: the speed only ever holds these values.
    if (speed == 0.5f)
        return 1.0f;
    if (speed == 1.0f)
        return 1.5f;
    if (speed == 1.5f)
        return 2.0f;
    return 0.5f;
}

} // namespace

PlayerController::PlayerController(QUrl url, bool autoPlay, QObject *parent)
    : PlayerController(PlayerModule::createEngine(), std::move(url), autoPlay, parent)
{
}

PlayerController::PlayerController(std::unique_ptr<MediaEngine> engine, QUrl url, bool autoPlay, QObject *parent)
    : QObject(parent), m_player(engine.release()), m_state(loadingText())
{
    // Takes over ownership of the released pointer; from here the engine is deleted as a child of
    // this object.
    m_player->setParent(this);
    m_player->setSource(url);
    connect(m_player, &MediaEngine::itemFailed, this, &PlayerController::statusChanged);
    connect(m_player, &MediaEngine::presentationSizeChanged, this, &PlayerController::presentationSizeChanged);
    connect(m_player, &MediaEngine::timeControlChanged, this, &PlayerController::timeControlChanged);
    connect(m_player, &MediaEngine::playedToEnd, this, &PlayerController::playedToEnd);
    if (autoPlay)
        m_player->play();
}

PlayerController::~PlayerController()
{
    // The engine's reports must not reach a half-destroyed controller.
    m_player->disconnect(this);
}

void PlayerController::setMuted(bool muted)
{
    // Passed on even when unchanged; only the signal is held back.
    m_player->setMuted(muted);
    if (m_muted == muted)
        return;
    m_muted = muted;
    emit mutedChanged();
}

void PlayerController::setLoop(bool loop)
{
    if (m_loop == loop)
        return;
    m_loop = loop;
    emit loopChanged();
}

void PlayerController::cycleSpeed()
{
    m_speed = nextSpeed(m_speed);
    emit speedChanged();
    // The live rate is touched only during playback, since `replay()` relies on `setRate` alone to
    // start the video; a paused one just gets the new default.
    if (m_player->isPlaying())
        m_player->setRate(m_speed);
    m_player->setDefaultRate(m_speed);
}

void PlayerController::replay()
{
    setState(loadingText());
    m_player->setPosition(0);
    m_player->setRate(m_speed);
}

void PlayerController::retry()
{
    const QUrl url = m_player->source();
    if (url.isEmpty())
        return;
    // Must come before the new item, because `timeControlChanged` drops reports while a failure is
    // set.
    setFailed(std::nullopt);
    // A fresh item for the same address; the engine keeps reporting size, end and state for it.
    m_player->setSource(url);
    m_player->play();
}

void PlayerController::statusChanged(const QString &errorDescription)
{
    const QString reason = errorDescription.isEmpty() ? QStringLiteral("未知错误") : errorDescription;
    setFailed(QStringLiteral("视频播放失败（") + reason + QStringLiteral("），请重试。"));
    setState(QStringLiteral("播放失败"));
}

void PlayerController::presentationSizeChanged(const QSizeF &size)
{
    const double w = size.width();
    const double h = size.height();
    // Unusable sizes are dropped, keeping the last good ratio and resolution. A first size of 1920
    // × 1080 gives exactly the initial 16/9, so only `resolutionChanged` is emitted for it.
    if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0)
        return;
    const double ratio = w / h;
    if (m_ratio != ratio) {
        m_ratio = ratio;
        emit ratioChanged();
    }
    const QString resolution = QString::number(qint64(w)) + QStringLiteral(" × ") + QString::number(qint64(h));
    if (m_resolution != resolution) {
        m_resolution = resolution;
        emit resolutionChanged();
    }
}

void PlayerController::timeControlChanged(MediaEngine::TimeControl control)
{
    if (m_failed)
        return;
    switch (control) {
    case MediaEngine::TimeControl::waiting:
        setState(loadingText());
        break;
    case MediaEngine::TimeControl::playing:
        setState(QStringLiteral("正在播放"));
        break;
    case MediaEngine::TimeControl::paused:
        // A pause reported after the end must not replace the ended text, which is itself the only
        // record that the end was reached.
        if (m_state != endedText())
            setState(QStringLiteral("已暂停"));
        break;
    }
}

void PlayerController::playedToEnd()
{
    if (m_loop) {
        m_player->setPosition(0);
        m_player->setRate(m_speed);
        return;
    }
    setState(endedText());
}

void PlayerController::setState(const QString &state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void PlayerController::setFailed(std::optional<QString> failed)
{
    if (m_failed == failed)
        return;
    m_failed = std::move(failed);
    emit failedChanged();
}

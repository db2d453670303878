/*
 * Stacks a video surface, a transport bar, a status row, a control row and a failure row, and
 * keeps them in step with a PlayerController. Clicks and drags go to the controller or straight to
 * its engine; their change signals come back to the update methods, which write the widgets.
 * Construction order matters: the engine creates the surface before it moves into the controller,
 * and the rows exist before the signals are connected and the first updates run. Playback pauses
 * when the widget is hidden or the application is no longer active.
 */
#include "NativePlayer.h"

#include "ui/kit/theme/Brand.h"
#include "ui/kit/controls/ErrorText.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/SymbolBinding.h"
#include "ui/kit/media/PlayerController.h"
#include "ui/kit/media/PlayerModule.h"
#include "ui/kit/controls/SecondaryButton.h"
#include "ui/kit/theme/Tone.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Applies when the caller passes no maxHeight: the tallest the surface may get, and its height
// while no picture ratio is known.
constexpr int defaultMaxHeight = 560;

// An address the player can be given: a web address with a host, as downloads take. Any other
// text from service data (no URL, "file:", "smb:", …) becomes "about:blank" and plays nothing.
QUrl playableURL(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const bool web = url.scheme() == u"https" || url.scheme() == u"http";
    if (text.isEmpty() || !url.isValid() || !web || url.host().isEmpty())
        return QUrl(QStringLiteral("about:blank"));
    return url;
}

// Drops part seconds and shows negative times as "0:00". 65000 ms gives "1:05"; 3725000 ms is 3725
// s, so 1 hour, 62 % 60 = 2 minutes padded to two digits and 5 seconds: "1:02:05".
QString clockText(qint64 milliseconds)
{
    const qint64 seconds = std::max<qint64>(milliseconds, 0) / 1000;
    const qint64 hours = seconds / 3600;
    const QString minutesSeconds = QStringLiteral("%1:%2")
                                       .arg(hours > 0 ? (seconds / 60) % 60 : seconds / 60, hours > 0 ? 2 : 1, 10, QChar(u'0'))
                                       .arg(seconds % 60, 2, 10, QChar(u'0'));
    return hours > 0 ? QString::number(hours) + u':' + minutesSeconds : minutesSeconds;
}

QPushButton *controlButton(const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setFont(Fonts::footnote());
    // Reachable with the Tab key, but a mouse click does not move the focus here.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QToolButton *transportButton(const QString &objectName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    return button;
}

// An icon-only button still reads its action to screen readers and in its tooltip.
void setSymbol(QToolButton *button, const QString &symbol, const QString &name)
{
    SymbolBinding::bind(button, {symbol, Brand::text, 16});
    button->setAccessibleName(name);
    button->setToolTip(name);
}

} // namespace

NativePlayer::NativePlayer(QString url, bool autoPlay, std::optional<int> maxHeight, QWidget *parent)
    : NativePlayer(PlayerModule::createEngine(), std::move(url), autoPlay, maxHeight, parent)
{
}

// The engine must not be null: it is used at once to create the surface, then handed over to the
// controller.
NativePlayer::NativePlayer(std::unique_ptr<MediaEngine> engine, QString url, bool autoPlay,
                           std::optional<int> maxHeight, QWidget *parent)
    : QWidget(parent), m_maxHeight(maxHeight.value_or(defaultMaxHeight))
{
    setObjectName(QStringLiteral("nativePlayer"));
    // Has to happen while this constructor still owns the engine; after the move below the local
    // pointer is empty.
    m_surface = engine->createSurface(this);
    m_surface->setObjectName(QStringLiteral("playerSurface"));
    // Brings the surface's key presses and double clicks to eventFilter, which uses them to leave
    // full screen.
    m_surface->installEventFilter(this);
    m_surface->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Lasts only when the height is unlimited; otherwise fitSurface sets a fixed height that
    // replaces this minimum.
    m_surface->setMinimumHeight(120);
    engine->setVideoOutput(m_surface);

    m_controller = new PlayerController(std::move(engine), playableURL(url), false, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Without a limit the surface takes all spare height. With one it gets no stretch, and the
    // stretch added after the rows takes the rest, so the rows stay right below the picture.
    layout->addWidget(m_surface, m_maxHeight >= unlimited ? 1 : 0);
    layout->addWidget(buildTransportBar());
    layout->addWidget(buildStatusRow());
    layout->addWidget(buildControlRow());
    layout->addWidget(buildFailureRow());
    if (m_maxHeight < unlimited)
        layout->addStretch(1);

    connectController();
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &NativePlayer::applicationStateChanged);
    // Signals report only later changes, so the state the controller already has is read once by
    // hand.
    updateLabels();
    updatePlayButton();
    fitSurface();
    // Starts last, so the changes that playing causes find their slots connected.
    if (autoPlay)
        m_controller->player()->play();
}

NativePlayer::~NativePlayer()
{
    // The picture's output goes away with this view; the engine must not draw into it meanwhile.
    m_controller->player()->setVideoOutput(nullptr);
}

QWidget *NativePlayer::buildTransportBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_play = transportButton(QStringLiteral("playPauseButton"), bar);
    m_seek = new QSlider(Qt::Horizontal, bar);
    m_seek->setObjectName(QStringLiteral("seekSlider"));
    m_seek->setAccessibleName(QStringLiteral("播放进度"));
    // Leaves the handle nowhere to go until updateDuration sets a real range.
    m_seek->setRange(0, 0);
    m_time = new QLabel(clockText(0) + QStringLiteral(" / ") + clockText(0), bar);
    m_time->setObjectName(QStringLiteral("timeLabel"));
    m_time->setFont(Fonts::caption());
    Tones::apply(m_time, Tone::muted);
    m_fullScreen = transportButton(QStringLiteral("fullScreenButton"), bar);
    setSymbol(m_fullScreen, QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("全屏"));
    row->addWidget(m_play);
    row->addWidget(m_seek, 1);
    row->addWidget(m_time);
    row->addWidget(m_fullScreen);

    connect(m_play, &QToolButton::clicked, this, [this] {
        MediaEngine *player = m_controller->player();
        if (player->isPlaying()) {
            player->pause();
            return;
        }
        // At the end of the video a click starts over from 0 instead of playing on from the last
        // position. The end is recognised by the controller's state text, so this literal must
        // stay equal to it.
        if (m_controller->state() == QStringLiteral("播放结束"))
            player->setPosition(0);
        player->play();
    });
    // sliderMoved comes from the user's drag, not from setValue, so the progress updates in
    // updatePosition do not seek the player again.
    connect(m_seek, &QSlider::sliderMoved, this, [this](int position) { m_controller->player()->setPosition(position); });
    connect(m_fullScreen, &QToolButton::clicked, this, [this] { setFullScreen(true); });
    return bar;
}

QWidget *NativePlayer::buildStatusRow()
{
    auto *status = new QWidget(this);
    auto *row = new QHBoxLayout(status);
    row->setContentsMargins(0, 0, 0, 0);
    m_state = new QLabel(status);
    m_state->setObjectName(QStringLiteral("playerState"));
    m_resolution = new QLabel(status);
    m_resolution->setObjectName(QStringLiteral("playerResolution"));
    for (QLabel *label : {m_state, m_resolution}) {
        label->setFont(Fonts::caption());
        Tones::apply(label, Tone::muted);
    }
    row->addWidget(m_state);
    row->addStretch(1);
    row->addWidget(m_resolution);
    return status;
}

QWidget *NativePlayer::buildControlRow()
{
    // A scroll area lets the player become narrower than its four buttons side by side. Both bars
    // are off, so none covers the low row.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("playerControls"));
    scroll->setFocusPolicy(Qt::NoFocus); // the buttons take the focus
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *buttons = new QWidget(scroll);
    buttons->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_mute = controlButton(QStringLiteral("muteButton"), buttons);
    m_speed = controlButton(QStringLiteral("speedButton"), buttons);
    m_loop = controlButton(QStringLiteral("loopButton"), buttons);
    m_replay = controlButton(QStringLiteral("replayButton"), buttons);
    m_replay->setText(QStringLiteral("重播"));
    for (QPushButton *button : {m_mute, m_speed, m_loop, m_replay})
        row->addWidget(button, 0, Qt::AlignVCenter);
    row->addStretch(1);
    scroll->setWidget(buttons);
    // Measured once the buttons are in the layout, since a scroll area does not take its height
    // from its content by itself.
    scroll->setFixedHeight(buttons->sizeHint().height());

    // Only the controller is changed here; the button's text follows through mutedChanged and
    // updateLabels. The loop button works the same way.
    connect(m_mute, &QPushButton::clicked, this, [this] { m_controller->setMuted(!m_controller->muted()); });
    connect(m_speed, &QPushButton::clicked, m_controller, &PlayerController::cycleSpeed);
    connect(m_loop, &QPushButton::clicked, this, [this] { m_controller->setLoop(!m_controller->loop()); });
    connect(m_replay, &QPushButton::clicked, m_controller, &PlayerController::replay);
    return scroll;
}

QWidget *NativePlayer::buildFailureRow()
{
    m_failureRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_failureRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_failure = new ErrorText(QString(), m_failureRow);
    m_failure->setObjectName(QStringLiteral("playerFailure"));
    m_failure->setWordWrap(true);
    m_retry = new SecondaryButton(QStringLiteral("重试播放"), false, m_failureRow);
    m_retry->setObjectName(QStringLiteral("retryButton"));
    row->addWidget(m_failure, 1);
    row->addWidget(m_retry, 0, Qt::AlignVCenter);
    connect(m_retry, &QPushButton::clicked, m_controller, &PlayerController::retry);
    // updateLabels shows the row while the controller reports a failure and hides it again
    // afterwards.
    m_failureRow->setVisible(false);
    return m_failureRow;
}

void NativePlayer::connectController()
{
    // The list deduces one pointer type, so these signals must share a signature; one with other
    // parameters needs its own connect. updateLabels rewrites every label, so it does not matter
    // which signal came first.
    for (auto signal : {&PlayerController::stateChanged, &PlayerController::resolutionChanged,
                        &PlayerController::failedChanged, &PlayerController::mutedChanged,
                        &PlayerController::loopChanged, &PlayerController::speedChanged})
        connect(m_controller, signal, this, &NativePlayer::updateLabels);
    connect(m_controller, &PlayerController::ratioChanged, this, &NativePlayer::fitSurface);
    MediaEngine *player = m_controller->player();
    connect(player, &MediaEngine::timeControlChanged, this, &NativePlayer::updatePlayButton);
    connect(player, &MediaEngine::positionChanged, this, &NativePlayer::updatePosition);
    connect(player, &MediaEngine::durationChanged, this, &NativePlayer::updateDuration);
}

void NativePlayer::updateLabels()
{
    m_state->setText(m_controller->state());
    m_resolution->setText(m_controller->resolution());
    // The mute button names what a click will do, while the loop button names the present setting.
    m_mute->setText(m_controller->muted() ? QStringLiteral("开启声音") : QStringLiteral("静音"));
    m_speed->setText(QStringLiteral("倍速 ") + QLocale().toString(double(m_controller->speed())) + QStringLiteral("×"));
    m_loop->setText(m_controller->loop() ? QStringLiteral("循环：开") : QStringLiteral("循环：关"));
    const std::optional<QString> failed = m_controller->failed();
    m_failure->setText(failed.value_or(QString()));
    m_failureRow->setVisible(failed.has_value());
}

void NativePlayer::updatePlayButton()
{
    // Asks the engine instead of remembering clicks, so pauses from hideEvent or
    // applicationStateChanged also change the symbol.
    const bool playing = m_controller->player()->isPlaying();
    if (playing)
        setSymbol(m_play, QStringLiteral("pause.fill"), QStringLiteral("暂停"));
    else
        setSymbol(m_play, QStringLiteral("play.fill"), QStringLiteral("播放"));
}

void NativePlayer::updatePosition(qint64 position)
{
    // While the user holds the handle, playback must not pull it away; the time label still
    // follows. The minimum is taken in 64 bits, so a position beyond the range becomes the maximum
    // before it is narrowed to int.
    if (!m_seek->isSliderDown())
        m_seek->setValue(int(std::min<qint64>(position, m_seek->maximum())));
    m_time->setText(clockText(position) + QStringLiteral(" / ") + clockText(m_duration));
}

void NativePlayer::updateDuration(qint64 duration)
{
    // The full value is kept for the label, while the slider counts milliseconds in an int and is
    // capped there. A negative duration gives the range 0 to 0. The range comes before
    // updatePosition, which limits the handle to its maximum.
    m_duration = duration;
    m_seek->setRange(0, int(std::clamp<qint64>(duration, 0, std::numeric_limits<int>::max())));
    updatePosition(m_controller->player()->position());
}

void NativePlayer::fitSurface()
{
    if (m_maxHeight >= unlimited)
        return;
    // The ratio is width over height. At width 800 and limit 560, 16:9 gives 450, while 9:16 gives
    // 1422 and is cut to 560. A ratio of 0 or less falls back to the limit.
    const double ratio = m_controller->ratio();
    const int fitted = ratio > 0 ? int(std::lround(width() / ratio)) : m_maxHeight;
    // The lower bound covers a width of 0. std::clamp needs ordered bounds, so m_maxHeight must be
    // at least 1.
    m_surface->setFixedHeight(std::clamp(fitted, 1, m_maxHeight));
}

void NativePlayer::setFullScreen(bool fullScreen)
{
    // A window of its own holding the focus reads as the video's title: the title of the sheet or
    // page it plays in, as that sheet reads.
    if (fullScreen) {
        const QString title = videoTitle();
        m_surface->setWindowTitle(title);
        m_surface->setAccessibleName(title);
    }
    // The module's video surface knows how to leave the window and come back.
    if (!QMetaObject::invokeMethod(m_surface, "setFullScreen", Q_ARG(bool, fullScreen)))
        return;
    // Reached only if the surface has a setFullScreen method to invoke. It needs the focus because
    // eventFilter sees Escape only when the key press goes to the surface.
    if (fullScreen)
        m_surface->setFocus();
}

QString NativePlayer::videoTitle() const
{
    // The nearest titled ancestor wins, so a sheet's title comes before that of the window behind
    // it. Without one the title is empty.
    for (const QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (!up->windowTitle().isEmpty())
            return up->windowTitle();
    }
    return {};
}

void NativePlayer::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The surface leaving for full screen hides nothing of ours; any real disappearance pauses.
    m_controller->player()->pause();
}

void NativePlayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // fitSurface depends on the width alone, so a resize caused by its own height change yields
    // the same height and the process settles.
    fitSurface();
}

bool NativePlayer::eventFilter(QObject *watched, QEvent *event)
{
    // In the window, events pass through untouched. In full screen, Escape and a double click are
    // consumed by returning true, so the surface does not handle them as well.
    if (watched == m_surface && m_surface->isFullScreen()) {
        // The type test comes first, so the cast is made only for key events.
        const bool escape = event->type() == QEvent::KeyPress
                            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
        if (escape || event->type() == QEvent::MouseButtonDblClick) {
            setFullScreen(false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NativePlayer::applicationStateChanged(Qt::ApplicationState state)
{
    // Any state but active pauses. Coming back does not resume; playing again takes a click.
    if (state != Qt::ApplicationActive)
        m_controller->player()->pause();
}

/*
 * Draws a rounded notice over the bottom of its host, sliding and fading it with one progress
 * value that sets both opacity and position. setNotice() starts the timer; when that runs out, or
 * the window hides first, expire() emits finished(), and the owner is expected to answer with an
 * empty setNotice(). An event filter on the host and its window keeps the placement and the
 * watched window current.
 */
#include "ui/shell/NoticeToast.h"

#include "ui/kit/controls/ReadableWidth.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

namespace {
constexpr int horizontalMargin = 16;
constexpr int verticalMargin = 9;
constexpr int bottomGap = 24;
constexpr int slideDistance = 24;
constexpr int animationMs = 220;
} // namespace

// The host's meta-object is recorded here, so the host must already have its final type: inside a
// base class constructor it would report that base, and windowBeingDestroyed() would later be true
// for a live host.
NoticeToast::NoticeToast(QWidget *host, std::chrono::milliseconds duration)
    : QWidget(host), m_host(host), m_hostType(host->metaObject()), m_label(new QLabel(this)), m_opacity(new QGraphicsOpacityEffect(this)),
      m_animation(new QVariantAnimation(this)), m_duration(duration)
{
    setObjectName(QStringLiteral("noticeToast"));
    // Clicks on the notice reach whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setObjectName(QStringLiteral("noticeText"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(Fonts::callout());
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(horizontalMargin, verticalMargin, horizontalMargin, verticalMargin);
    layout->addWidget(m_label);
    setGraphicsEffect(m_opacity);
    m_opacity->setOpacity(0);

    m_timer.setSingleShot(true);
    // A coarse timer may be off by about 5 percent, some 125 ms on a 2500 ms display.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &NoticeToast::expire);

    m_animation->setDuration(animationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        m_opacity->setOpacity(m_progress);
        place();
    });
    // One animation serves both directions. Only an empty text means it was the way out; after
    // sliding in, the widget stays.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        if (m_text.isEmpty())
            hide();
    });

    host->installEventFilter(this);
    watchWindow();
    hide();
}

void NoticeToast::setNotice(const std::optional<QString> &notice)
{
    // No value and an empty string both mean that there is no notice.
    const QString text = notice.value_or(QString());
    if (text == m_text)
        return; // the same text keeps the time it already has
    m_timer.stop();
    m_text = text;
    // The flag is set only while expire() emits finished(), so the slide happens only if the owner
    // clears the notice directly within that signal; a clearing that arrives later hides it at
    // once.
    if (text.isEmpty()) {
        // Leaving: slide out only after our own clearing; someone else's clearing is immediate.
        if (m_animateRemoval && isVisible()) {
            animateTo(0);
        } else {
            m_animation->stop();
            m_progress = 0;
            hide();
        }
        m_animateRemoval = false;
        return;
    }
    m_animateRemoval = false;
    m_label->setText(text);
    setAccessibleName(text);
    m_timer.start(m_duration);
    const bool wasShown = isVisible() && m_progress > 0;
    show();
    raise();
    if (wasShown) {
        place();
    } else {
        m_progress = 0;
        animateTo(1);
    }
}

void NoticeToast::watchWindow()
{
    // When the host is itself the window, both share one filter, installed by the constructor.
    // Removing it here would also lose the host's resize and parent events.
    if (m_window && m_window != m_host)
        m_window->removeEventFilter(this);
    m_window = m_host->window();
    m_windowType = m_window->metaObject();
    if (m_window != m_host)
        m_window->installEventFilter(this);
}

bool NoticeToast::windowBeingDestroyed() const
{
    // metaObject() is virtual, so once a subclass destructor has finished, the pointer no longer
    // equals the recorded one.
    return m_host->metaObject() != m_hostType || (m_window && m_window->metaObject() != m_windowType);
}

void NoticeToast::expire()
{
    if (m_text.isEmpty())
        return;
    m_animateRemoval = true;
    emit finished(m_text);
    // Reset for an owner that did not clear the notice, so that a later clearing from elsewhere is
    // not animated.
    m_animateRemoval = false;
}

void NoticeToast::animateTo(qreal end)
{
    m_animation->stop();
    // Starting from the current progress avoids a jump: a notice cleared at 0.6 fades from 0.6 to
    // 0.
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(end);
    m_animation->start();
}

void NoticeToast::place()
{
    // As wide as the text on one line, up to what the window can hold at a readable width;
    // only then does it wrap. A label's own size hint wraps a longer text at a fraction of that.
    const int readable = std::min(m_host->width() - 2 * bottomGap, ReadableWidth::pageColumnWidth);
    // A host 80 pixels wide or less leaves no room after gaps and margins; the floor of 1 keeps
    // the measuring width positive.
    const int textRoom = std::max(1, readable - 2 * horizontalMargin);
    const QRect text = m_label->fontMetrics().boundingRect(QRect(0, 0, textRoom, QWIDGETSIZE_MAX),
                                                           Qt::TextWordWrap | Qt::AlignCenter, m_label->text());
    const int textWidth = std::min(text.width() + 1, textRoom); // the advance's fraction rounded up
    const int height = m_label->heightForWidth(textWidth) + 2 * verticalMargin;
    // A capsule keeps its round ends apart, within the readable width.
    const int width = std::max(textWidth + 2 * horizontalMargin, std::min(2 * height, readable));
    // In a host 640 high, a notice 35 high starts at y 605 with progress 0 and rests at 581 with
    // progress 1.
    const int y = m_host->height() - bottomGap - height + int((1 - m_progress) * slideDistance);
    setGeometry((m_host->width() - width) / 2, y, width, height);
}

bool NoticeToast::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        place();
    if (watched == m_host && event->type() == QEvent::ParentChange)
        watchWindow();
    // The window going away ends the display at once; the owner clears a notice still unchanged.
    if (watched == m_window && event->type() == QEvent::Hide && m_timer.isActive()) {
        // Stopped first, so the same display cannot expire a second time. During destruction no
        // signal goes out.
        m_timer.stop();
        if (!windowBeingDestroyed())
            expire();
    }
    return QWidget::eventFilter(watched, event);
}

void NoticeToast::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-pixel border on whole pixels. A height of 35 gives radius
    // 17 and fully round ends; from 41 upwards the radius stays at 20.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = std::min<qreal>(box.height() / 2, 20);
    painter.setPen(QPen(Brand::border.resolve(this), 1));
    painter.setBrush(Brand::panel.resolve(this));
    painter.drawRoundedRect(box, radius, radius);
}

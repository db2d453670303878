/*
 * Shows one task object as a title, a time, a progress bar and a detail text. setTask stores the
 * task and showTask derives every visible part from it, leaving the whole detail text in
 * m_detailFull. fitDetail then puts that text into the label, cut to the label's width when it
 * tells an error, and runs again whenever the label is resized. Colours take a separate path: the
 * bar is tinted again when the palette changes, and the background is resolved at each paint.
 */
#include "ui/kit/controls/TaskBanner.h"

#include "ui/kit/controls/PercentBar.h"
#include "ui/kit/controls/ButtonStyles.h"
#include "ui/kit/controls/PlainText.h"

#include "core/rules/Labels.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Tone.h"

#include <QDateTime>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int maxDetailLines = 3;
// The range of moments a timestamp can name (a hundred million days either side of 1970);
// anything beyond is not a moment and must not reach an integer conversion.
constexpr double maxEpochMilliseconds = 8.64e15;

// Only these states may show the bar and the percentage; showTask, detailText and tellsError all
// rely on this test.
bool isRunning(const QString &status)
{
    return status == u"pending" || status == u"processing";
}

// The locale's time of day with seconds: its short format, seconds added when it has none.
QString timeWithSeconds(const QLocale &locale)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (format.contains(u's'))
        return format;
    // The seconds go right after the minutes, with the character before the minutes as separator:
    // "h:mm AP" finds "mm" at 2, takes the colon at 1 and becomes "h:mm:ss AP".
    const qsizetype minutes = format.indexOf(QStringLiteral("mm"));
    if (minutes < 0)
        return locale.timeFormat(QLocale::LongFormat);
    const QChar separator = minutes > 0 ? format.at(minutes - 1) : QChar(u':');
    return format.insert(minutes + 2, separator + QStringLiteral("ss"));
}

// The text cut after `lines` lines of `width` pixels, ending in an ellipsis when cut.
QString clampLines(const QString &text, const QFont &font, int width, int lines)
{
    // QTextLayout does not break at a newline, only at a line separator. One character replaces
    // one, so positions in the layout hold for `text` too.
    QString flowing = text;
    flowing.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(flowing, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int count = 0;
    int lastStart = 0;
    bool cut = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // One line more than allowed proves that text is left over. With three lines allowed, the
        // fourth sets `cut` while lastStart still points at the third.
        if (count == lines) {
            cut = true;
            break;
        }
        line.setLineWidth(width);
        lastStart = line.textStart();
        ++count;
    }
    layout.endLayout();
    if (!cut)
        return text;
    // Everything from the last allowed line on is joined into one line and elided to the width.
    // The appended ellipsis marks the cut even when that joined rest would fit.
    QString rest = text.mid(lastStart);
    rest.replace(u'\n', u' ');
    return text.left(lastStart) + QFontMetrics(font).elidedText(rest + QStringLiteral("…"), Qt::ElideRight, width);
}

void tintBar(QProgressBar *bar, const BrandColor &color, const QWidget *from)
{
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Highlight, color.resolve(from));
    bar->setPalette(palette);
}

} // namespace

TaskBanner::TaskBanner(const JSON &task, QWidget *parent)
    : QWidget(parent), m_title(new QLabel(this)), m_time(new QLabel(this)),
      m_refresh(new QPushButton(QStringLiteral("刷新"), this)), m_bar(new QProgressBar(this)), m_detail(new QLabel(this))
{
    setObjectName(QStringLiteral("taskBanner"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 10);
    layout->setSpacing(6);

    auto *header = new QHBoxLayout;
    auto *heading = new QVBoxLayout;
    heading->setSpacing(2);
    m_title->setObjectName(QStringLiteral("taskTitle"));
    m_title->setFont(Fonts::headline());
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_time->setObjectName(QStringLiteral("taskTime"));
    m_time->setFont(Fonts::caption());
    Tones::apply(m_time, Tone::muted);
    heading->addWidget(m_title);
    heading->addWidget(m_time);
    m_refresh->setObjectName(QStringLiteral("taskRefresh"));
    ButtonStyles::secondary(m_refresh);
    m_refresh->setFont(Fonts::subheadline());
    m_refresh->setAutoDefault(false);
    connect(m_refresh, &QPushButton::clicked, this, &TaskBanner::refreshRequested);
    header->addLayout(heading, 1);
    header->addWidget(m_refresh, 0, Qt::AlignTop);
    layout->addLayout(header);

    m_bar->setObjectName(QStringLiteral("taskProgress"));
    PercentBar::setUp(m_bar);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    layout->addWidget(m_bar);
    m_detail->setObjectName(QStringLiteral("taskDetail"));
    m_detail->setFont(Fonts::caption());
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setWordWrap(true);
    // The layout decides the label's width, so its resizes must come back here for the text to be
    // cut again.
    m_detail->installEventFilter(this);
    layout->addWidget(m_detail);
    layout->addStretch(1); // given more height than it needs, the content stays at the top

    tint();
    // Comes last because showTask writes to all the child widgets and their fonts decide where the
    // detail is cut.
    setTask(task);
}

std::optional<double> TaskBanner::progress(const JSON &task)
{
    // A progress of 0 counts as none, so a task that has just started gets a sentence instead of
    // an empty bar.
    const std::optional<double> value = task.number(u"progress");
    if (!value || !std::isfinite(*value) || *value <= 0 || *value > 100)
        return std::nullopt;
    return value;
}

std::optional<QString> TaskBanner::submittedLine(const JSON &task)
{
    const std::optional<double> milliseconds = task.number(u"submittedAt");
    if (!milliseconds || !std::isfinite(*milliseconds) || std::fabs(*milliseconds) > maxEpochMilliseconds)
        return std::nullopt;
    // Rounds down on both sides of 1970: -1.5 becomes -2, where the cast alone would give -1.
    const QDateTime moment =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(*milliseconds)), Qt::LocalTime);
    const QLocale locale;
    return QStringLiteral("提交于 ") + locale.toString(moment.time(), timeWithSeconds(locale));
}

QString TaskBanner::detailText(const JSON &task)
{
    const QString status = task.text(u"status");
    if (isRunning(status))
        return QStringLiteral("已收到任务，无需重复提交。状态自动更新。");
    if (status == u"submitting")
        return QStringLiteral("正在等待服务器响应，请勿重复点击。");
    // The wording of a completed task depends on its label, not on a field of its own.
    if (status == u"completed")
        return task.text(u"label").contains(QStringLiteral("生成")) ? QStringLiteral("结果已更新，可查看画面或版本记录。")
                                                                    : QStringLiteral("处理完成，可查看对应剧集或素材。");
    if (status == u"failed") {
        const QString error = task.text(u"error");
        return error.isEmpty() ? QStringLiteral("任务失败，请检查参数后重新提交。") : error;
    }
    // An unknown outcome keeps why it is unknown: the user decides on a retry knowing it.
    const QString unconfirmed = QStringLiteral("请求结果尚未确认，请刷新查看结果后再决定是否重试。");
    const QString cause = task.text(u"error");
    return cause.isEmpty() ? unconfirmed : unconfirmed + u'\n' + cause;
}

void TaskBanner::setTask(const JSON &task)
{
    m_task = task;
    showTask();
}

// Sets each part on every call, so nothing of the previous task stays behind: a missing time is
// cleared and hidden, and a missing progress hides the bar.
void TaskBanner::showTask()
{
    const QString status = m_task.text(u"status");
    const bool failed = status == u"failed";
    m_title->setText(m_task.text(u"label") + QStringLiteral(" · ") + taskStateLabel(status));
    Tones::apply(m_title, failed ? Tone::danger : Tone::green);

    const std::optional<QString> submitted = submittedLine(m_task);
    m_time->setText(submitted.value_or(QString()));
    m_time->setVisible(submitted.has_value());

    // Progress is read only while the task runs; a completed task that still carries 100 shows no
    // bar.
    const std::optional<double> shown = isRunning(status) ? progress(m_task) : std::nullopt;
    m_bar->setVisible(shown.has_value());
    if (shown) {
        PercentBar::show(m_bar, *shown);
        // The cast drops the fraction, so 99.9 reads as 99% and 100 appears only when it is
        // reached.
        m_detailFull = QString::number(static_cast<qint64>(*shown)) + QStringLiteral("% · 状态自动更新");
    } else {
        m_detailFull = detailText(m_task);
    }
    // The tooltip keeps the full error, since the label may show only its first lines.
    PlainText::setToolTip(m_detail, tellsError() ? m_detailFull : QString());
    Tones::apply(m_detail, failed ? Tone::danger : Tone::muted);
    fitDetail();
}

// Must agree with detailText: the states listed as fixed get a set sentence there and ignore any
// error text, so a state given its own sentence there belongs in this list too.
bool TaskBanner::tellsError() const
{
    const QString status = m_task.text(u"status");
    if (status == u"failed")
        return true;
    const bool fixed = isRunning(status) || status == u"submitting" || status == u"completed";
    return !fixed && !m_task.text(u"error").isEmpty();
}

// A text that carries an error is cut after three lines at the label's current width.
void TaskBanner::fitDetail()
{
    QString shown = m_detailFull;
    if (tellsError() && m_detail->width() > 0)
        shown = clampLines(m_detailFull, m_detail->font(), m_detail->contentsRect().width(), maxDetailLines);
    // A new text can change the label's size and lead back here through the event filter; an
    // unchanged text ends that round.
    if (shown != m_detail->text())
        m_detail->setText(shown);
}

bool TaskBanner::eventFilter(QObject *watched, QEvent *event)
{
    // Only watches: the event is passed on, so the label still handles its own resize.
    if (watched == m_detail && event->type() == QEvent::Resize)
        fitDetail();
    return QWidget::eventFilter(watched, event);
}

void TaskBanner::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The bar's palette holds a colour already resolved, which would stay that of the old
    // appearance without a new tint.
    if (event->type() == QEvent::PaletteChange)
        tint();
}

void TaskBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Brand::panel.resolve(this));
}

void TaskBanner::tint()
{
    tintBar(m_bar, Brand::green, this);
}

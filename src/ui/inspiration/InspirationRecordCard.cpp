/*
 * Draws one generation record as a card and lets its results be previewed, saved or sent back as
 * references. `setRecord` can be called again and again with newer copies: texts and progress are
 * overwritten in place, while the media controls are rebuilt only when the list of results
 * differs. Previews and reuse leave the card as signals; a download runs here as a coroutine that
 * starts in `save`, waits on the saver and ends in `finishSave`. `m_saving` is one flag for the
 * whole card, so `updateSaving` has to run whenever the flag or the rows change.
 */
#include "ui/inspiration/InspirationRecordCard.h"

#include "ui/kit/controls/PercentBar.h"
#include "core/Errors.h"
#include "core/rules/Inspiration.h"
#include "ui/inspiration/TextButton.h"
#include "ui/kit/controls/ActionButton.h"
#include "ui/kit/controls/ElidedLabel.h"
#include "ui/kit/controls/ErrorText.h"
#include "ui/kit/controls/SurfaceCard.h"
#include "ui/kit/controls/ThumbnailButton.h"
#include "ui/kit/media/MediaSaver.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Tone.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

const int collapsedLines = 4;
const int unlimitedLines = 100000;

QPushButton *textButton(const QString &title, const QString &name, QWidget *parent)
{
    QPushButton *button = TextButton::make(title, name, parent);
    button->setFont(Fonts::subheadline());
    return button;
}

// Decides whether the bar and its text show; a status other than these two, the empty one
// included, hides both.
bool isRunning(const QString &status)
{
    return status == u"pending" || status == u"processing";
}

} // namespace

// The children after `m_card` take it as parent inside the initializer list, which works because
// members are built in declaration order and `m_card` is declared before them.
InspirationRecordCard::InspirationRecordCard(ImageLoader *images, QWidget *parent)
    : QWidget(parent), m_images(images),
      m_saver([](QString url, bool isVideo) { return MediaSaver::save(std::move(url), isVideo, std::nullopt, std::nullopt); }),
      m_card(new SurfaceCard(12, this)), m_title(new QLabel(m_card)), m_status(new QLabel(m_card)),
      m_prompt(new ElidedLabel(QString(), collapsedLines, m_card)), m_progress(new QProgressBar(m_card)),
      m_progressText(new QLabel(m_card)), m_error(new ErrorText(QString(), m_card)), m_mediaColumn(new QVBoxLayout),
      m_message(new QLabel(m_card))
{
    setObjectName(QStringLiteral("inspirationRecord"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card);
    auto *content = m_card->content();

    auto *header = new QHBoxLayout;
    m_title->setFont(Fonts::headline());
    Tones::apply(m_title, Tone::text);
    m_status->setFont(Fonts::caption());
    Tones::apply(m_status, Tone::green);
    header->addWidget(m_title, 1);
    header->addWidget(m_status);
    content->addLayout(header);

    m_prompt->setObjectName(QStringLiteral("recordPrompt"));
    Tones::apply(m_prompt, Tone::muted);
    m_prompt->setCursor(Qt::PointingHandCursor);
    m_prompt->setFocusPolicy(Qt::StrongFocus);
    m_prompt->setAccessibleName(QStringLiteral("提示词"));
    // Mouse and key events on the label come to `eventFilter` first, which toggles the expansion;
    // the strong focus policy above lets the keyboard reach the label.
    m_prompt->installEventFilter(this);
    content->addWidget(m_prompt);

    PercentBar::setUp(m_progress);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    m_progress->setObjectName(QStringLiteral("recordProgress"));
    content->addWidget(m_progress);
    m_progressText->setFont(Fonts::caption2());
    Tones::apply(m_progressText, Tone::muted);
    content->addWidget(m_progressText);
    content->addWidget(m_error);

    m_mediaColumn->setContentsMargins(0, 0, 0, 0);
    m_mediaColumn->setSpacing(12);
    content->addLayout(m_mediaColumn);

    m_message->setObjectName(QStringLiteral("recordMessage"));
    m_message->setFont(Fonts::caption());
    m_message->setWordWrap(true);
    Tones::apply(m_message, Tone::green);
    m_message->hide();
    content->addWidget(m_message);
}

QString InspirationRecordCard::title(const JSON &record)
{
    const QString name = record.obj(u"modelSnapshot").text(u"name");
    return !name.isEmpty() ? name
           : record.text(u"type") == u"image" ? QStringLiteral("图片创作")
                                                : QStringLiteral("视频创作");
}

void InspirationRecordCard::setRecord(const JSON &record)
{
    m_record = record;
    m_title->setText(title(record));
    const QString status = record.text(u"status");
    m_status->setText(Inspiration::statusLabel(status));

    const QString prompt = record.text(u"prompt");
    m_prompt->setText(prompt);
    m_prompt->setVisible(!prompt.isEmpty());

    const bool running = isRunning(status);
    const double progress = record.number(u"progress").value_or(0);
    PercentBar::show(m_progress, progress);
    const QString progressWord = record.text(u"progress");
    // Only `%1` is replaced and the last `%` stays, so a progress of 42 reads 进度 42% and a missing
    // one 进度 0%. The words come from the record's progress as text, the bar from the same field as
    // a number.
    m_progressText->setText(QStringLiteral("进度 %1%").arg(progressWord.isEmpty() ? QStringLiteral("0") : progressWord));
    m_progress->setVisible(running);
    m_progressText->setVisible(running);

    const QString error = record.text(u"error");
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());

    const QList<JSON> items = Inspiration::media(record);
    // An unchanged list keeps the present buttons, along with their keyboard focus and thumbnails;
    // rebuilding for each new copy would throw these away.
    if (items != m_items)
        rebuildMedia(items);
}

void InspirationRecordCard::rebuildMedia(const QList<JSON> &items)
{
    for (const MediaRow &row : std::as_const(m_rows)) {
        // A press of one of these buttons may be what led here.
        row.preview->hide();
        row.preview->deleteLater();
        // The download and reuse buttons are children of `actions`, so hiding and deleting it
        // takes them along.
        row.actions->hide();
        row.actions->deleteLater();
    }
    m_rows.clear();
    m_items = items;
    for (const JSON &item : items) {
        const QString url = item.text(u"url");
        const bool video = item.text(u"mediaType") == u"video";
        // Value-initialized, so the four pointers are null until the code below fills them.
        MediaRow row{};
        if (video) {
            auto *play = new ActionButton(QStringLiteral("播放视频"), QStringLiteral("play.circle"), false, m_card);
            play->setObjectName(QStringLiteral("playVideo"));
            connect(play, &QPushButton::clicked, this,
                    [this, url] { emit preview(PreviewMedia{url, QStringLiteral("灵感作品"), true}); });
            m_mediaColumn->addWidget(play, 0, Qt::AlignLeft);
            row.preview = play;
        } else {
            auto *tile = new ThumbnailButton(m_images, 1.4, false, Thumbnail::ContentMode::fill, m_card);
            tile->setObjectName(QStringLiteral("resultImage"));
            tile->setUrl(url);
            tile->setAccessibleName(QStringLiteral("查看生成图片"));
            tile->setToolTip(QStringLiteral("查看生成图片"));
            connect(tile, &QAbstractButton::clicked, this,
                    [this, url] { emit preview(PreviewMedia{url, QStringLiteral("生成图片"), false}); });
            m_mediaColumn->addWidget(tile);
            row.preview = tile;
        }
        row.actions = new QWidget(m_card);
        auto *actions = new QHBoxLayout(row.actions);
        actions->setContentsMargins(0, 0, 0, 0);
        actions->setSpacing(16);
        row.download = textButton(QStringLiteral("下载到本地"), QStringLiteral("downloadResult"), row.actions);
        row.reuse = textButton(QStringLiteral("用作参考"), QStringLiteral("reuseResult"), row.actions);
        actions->addWidget(row.download);
        actions->addWidget(row.reuse);
        actions->addStretch(1);
        connect(row.download, &QPushButton::clicked, this, [this, url, video] { save(url, video); });
        // The item is captured by value: the handler outlives `items`, which is the caller's list.
        connect(row.reuse, &QPushButton::clicked, this, [this, item] { emit reuse(item); });
        m_mediaColumn->addWidget(row.actions);
        m_rows.append(row);
    }
    // The new download buttons were made with the idle label; if a save is still running, this
    // turns them to the busy, disabled state.
    updateSaving();
}

void InspirationRecordCard::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_prompt->setMaximumLines(expanded ? unlimitedLines : collapsedLines);
}

bool InspirationRecordCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_prompt) {
        const bool click = event->type() == QEvent::MouseButtonRelease;
        const bool key = event->type() == QEvent::KeyPress
                         && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space
                             || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return);
        if (click || key) {
            setExpanded(!m_expanded);
            // Returning true ends the event here, so the label does not handle it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void InspirationRecordCard::save(const QString &url, bool isVideo)
{
    // One save at a time for the card: a second call is dropped, not queued, even for another
    // result.
    if (m_saving)
        return;
    m_saving = true;
    updateSaving();
    // The returned task is not awaited; the coroutine runs on by itself and reports back through
    // `finishSave`.
    runSave(QPointer(this), m_saver, url, isVideo);
}

// The arguments are taken by value: they live in the coroutine's frame across the wait, so neither
// a destroyed card nor a call of `setSaver` can pull the saver or the url away. The card is
// touched only through the guarded pointer.
QCoro::Task<void> InspirationRecordCard::runSave(QPointer<InspirationRecordCard> card, Saver saver, QString url,
                                                 bool isVideo)
{
    QString message;
    try {
        co_await saver(url, isVideo);
        message = QStringLiteral("已保存到「下载/Miravel」");
    } catch (...) {
        // A failure of the saver becomes the card's message instead of leaving the coroutine, so
        // the code goes on to `finishSave` and the buttons are freed again.
        message = describe(std::current_exception());
    }
    // The card may have gone with its turn while the file was on its way.
    if (card)
        card->finishSave(message);
}

void InspirationRecordCard::finishSave(const QString &message)
{
    m_saving = false;
    m_messageText = message;
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    updateSaving();
}

void InspirationRecordCard::updateSaving()
{
    for (const MediaRow &row : std::as_const(m_rows)) {
        row.download->setText(m_saving ? QStringLiteral("保存中…") : QStringLiteral("下载到本地"));
        row.download->setEnabled(!m_saving);
    }
}

QString InspirationRecordCard::titleText() const { return m_title->text(); }
QString InspirationRecordCard::statusText() const { return m_status->text(); }
// `isVisibleTo(this)` asks whether the bar would show if the card did, so the answer also holds
// for a card that is not on screen; `isVisible` would be false there.
bool InspirationRecordCard::progressShown() const { return m_progress->isVisibleTo(this); }
double InspirationRecordCard::progressValue() const { return PercentBar::shown(m_progress); }
QString InspirationRecordCard::progressText() const { return m_progressText->isVisibleTo(this) ? m_progressText->text() : QString(); }
QString InspirationRecordCard::errorText() const { return m_error->isVisibleTo(this) ? m_error->text() : QString(); }

// Follows `m_rows`, and thus the order of `mediaItems`; the pointers are good until the next
// `rebuildMedia`.
QList<QPushButton *> InspirationRecordCard::downloadButtons() const
{
    QList<QPushButton *> result;
    for (const MediaRow &row : m_rows)
        result.append(row.download);
    return result;
}

QList<QAbstractButton *> InspirationRecordCard::previewButtons() const
{
    QList<QAbstractButton *> result;
    for (const MediaRow &row : m_rows)
        result.append(row.preview);
    return result;
}

QList<QPushButton *> InspirationRecordCard::reuseButtons() const
{
    QList<QPushButton *> result;
    for (const MediaRow &row : m_rows)
        result.append(row.reuse);
    return result;
}

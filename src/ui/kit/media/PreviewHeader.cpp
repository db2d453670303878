/*
 * Builds the preview's top row and runs its download. `download()` marks the save as running and
 * starts the coroutine `runDownload()`, which awaits the saver and hands the outcome to
 * `finishDownload()`. The widgets are not updated piecemeal: each step changes the fields and then
 * calls `refresh()`, which derives texts, colour, visibility and the enabled state from them and
 * emits `changed`.
 */
#include "PreviewHeader.h"

#include "core/Errors.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/controls/ButtonStyles.h"
#include "ui/kit/controls/ElidedLabel.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/media/MediaSaver.h"
#include "ui/kit/media/PlatformWords.h"
#include "ui/kit/controls/SecondaryButton.h"
#include "ui/kit/theme/Tone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

PreviewHeader::PreviewHeader(QString title, QString url, bool isVideo, std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_title(std::move(title)), m_url(std::move(url)), m_isVideo(isVideo), m_close(std::move(close))
{
    setObjectName(QStringLiteral("previewHeader"));
    m_titleLabel = new ElidedLabel(m_title, 1, this);
    m_titleLabel->setObjectName(QStringLiteral("previewTitle"));
    m_titleLabel->setFont(Fonts::headline());
    m_titleLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    Tones::apply(m_titleLabel, Tone::text);

    m_messageLabel = new QLabel(this);
    m_messageLabel->setObjectName(QStringLiteral("previewMessage"));
    m_messageLabel->setFont(Fonts::callout());
    m_messageLabel->setTextFormat(Qt::PlainText);

    m_reveal = new QPushButton(PlatformWords::revealInFileManager(), this);
    m_reveal->setObjectName(QStringLiteral("previewReveal"));
    m_reveal->setAutoDefault(false);
    ButtonStyles::secondary(m_reveal);
    // Reads `m_saved` at the click, so it shows the latest file; `refresh()` hides the button
    // while there is none.
    connect(m_reveal, &QPushButton::clicked, this, [this] { MediaSaver::reveal(m_saved); });

    m_download = new SecondaryButton(QStringLiteral("下载到本地"), false, this);
    m_download->setObjectName(QStringLiteral("previewDownload"));
    m_download->setAutoDefault(false);
    connect(m_download, &QPushButton::clicked, this, &PreviewHeader::download);

    // Escape closes the preview through the dialog's own cancel path, which this button mirrors.
    m_closeButton = new QPushButton(QStringLiteral("关闭"), this);
    m_closeButton->setObjectName(QStringLiteral("previewClose"));
    m_closeButton->setAutoDefault(false);
    ButtonStyles::secondary(m_closeButton);
    connect(m_closeButton, &QPushButton::clicked, this, [this] {
        if (m_close)
            m_close();
    });

    auto *row = new QHBoxLayout(this);
    // The extra pixel at the bottom keeps the row clear of the border line drawn in `paintEvent`.
    row->setContentsMargins(20, 12, 20, 12 + 1);
    row->setSpacing(12);
    row->addWidget(m_titleLabel, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_messageLabel, 0, Qt::AlignVCenter);
    row->addWidget(m_reveal, 0, Qt::AlignVCenter);
    row->addWidget(m_download, 0, Qt::AlignVCenter);
    row->addWidget(m_closeButton, 0, Qt::AlignVCenter);
    // Hides the empty message and the reveal button before the first show.
    refresh();
}

void PreviewHeader::download()
{
    if (m_saving)
        return;
    m_saving = true;
    // Only the message is cleared: after an earlier success `m_saved` stays, so the reveal button
    // remains usable during the next download.
    m_message.clear();
    refresh();
    runDownload();
}

QCoro::Task<void> PreviewHeader::runDownload()
{
    QPointer<PreviewHeader> self(this);
    // Copies: the header may be gone by the time the save finishes.
    const QString url = m_url;
    const bool isVideo = m_isVideo;
    const QString title = m_title;
    std::optional<QUrl> saved;
    QString message;
    try {
        saved = co_await MediaSaver::save(url, isVideo, title, std::nullopt);
        message = QStringLiteral("已保存到「下载/Miravel」");
    } catch (...) {
        // A failure becomes the message and leaves `saved` empty. It is caught here because
        // `download()` drops the task, so no caller would receive the exception.
        message = describe(std::current_exception());
    }
    // The coroutine can outlive the widget, so no member may be touched after the await until this
    // check has passed.
    if (!self)
        co_return;
    finishDownload(saved, message);
}

void PreviewHeader::finishDownload(std::optional<QUrl> saved, QString message)
{
    // A failed attempt overwrites an earlier success with no value, which also hides the reveal
    // button.
    m_saved = std::move(saved);
    m_message = std::move(message);
    m_saving = false;
    refresh();
}

void PreviewHeader::refresh()
{
    m_messageLabel->setText(m_message);
    m_messageLabel->setVisible(!m_message.isEmpty());
    Tones::apply(m_messageLabel, m_saved ? Tone::green : Tone::danger);
    m_reveal->setVisible(m_saved.has_value());
    m_download->setText(m_saving ? QStringLiteral("下载中…") : QStringLiteral("下载到本地"));
    m_download->setEnabled(!m_saving);
    emit changed();
}

void PreviewHeader::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    // The last pixel row: at a height of 60 this is y = 59.
    painter.fillRect(QRect(0, height() - 1, width(), 1), Brand::border.resolve(this));
}

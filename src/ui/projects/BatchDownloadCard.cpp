/*
 * Shows the state of a StoryboardSaver as one button, a footnote and a failure line. The saver's
 * changed signal, the store's busyChanged signal and setDownloadable() all end in showState(),
 * which reads the counts afresh and derives the caption and the enabled state through two static
 * functions. A click starts nothing here: it is passed on as saveRequested, which EpisodeView
 * answers by starting the run on the same saver.
 */
#include "ui/projects/BatchDownloadCard.h"

#include "store/AppStore.h"
#include "ui/kit/controls/ActionButton.h"
#include "ui/kit/controls/SurfaceCard.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Tone.h"
#include "ui/projects/StoryboardSaver.h"

#include <QLabel>
#include <QVBoxLayout>

BatchDownloadCard::BatchDownloadCard(AppStore *store, std::shared_ptr<StoryboardSaver> saver, QWidget *parent)
    : QWidget(parent), m_store(store), m_saver(std::move(saver))
{
    setObjectName(QStringLiteral("batchDownload"));
    auto *card = new SurfaceCard(12, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    m_button = new ActionButton({}, {}, true, card);
    m_button->setObjectName(QStringLiteral("saveAllStoryboards"));
    connect(m_button, &QPushButton::clicked, this, &BatchDownloadCard::saveRequested);
    m_footnote = new QLabel(card);
    m_footnote->setObjectName(QStringLiteral("batchFootnote"));
    m_footnote->setFont(Fonts::footnote());
    m_footnote->setWordWrap(true);
    Tones::apply(m_footnote, Tone::muted);
    m_failures = new QLabel(card);
    m_failures->setObjectName(QStringLiteral("batchFailures"));
    m_failures->setFont(Fonts::footnote());
    Tones::apply(m_failures, Tone::danger);
    card->content()->addWidget(m_button);
    card->content()->addWidget(m_footnote);
    card->content()->addWidget(m_failures);
    connect(m_saver.get(), &StoryboardSaver::changed, this, &BatchDownloadCard::showState);
    if (m_store)
        connect(m_store, &AppStore::busyChanged, this, &BatchDownloadCard::showState);
    // The button was built without a caption, so this first call is what gives it one.
    showState();
}

void BatchDownloadCard::setDownloadable(bool downloadable)
{
    m_downloadable = downloadable;
    showState();
}

// The order of the tests sets the precedence: 5 of 5 reads as all saved even if the run still
// counts as active, 2 of 5 while active reads "正在保存 2/5", and 2 of 5 at rest with one failure
// offers the retry. Requiring a total of at least 1 keeps an empty list, 0 of 0, from passing as
// finished.
QString BatchDownloadCard::buttonTitle(int total, int completed, int failed, bool active)
{
    if (total >= 1 && completed == total)
        return QStringLiteral("全部分镜已保存");
    if (active)
        return QStringLiteral("正在保存 %1/%2").arg(completed).arg(total);
    return failed == 0 ? QStringLiteral("下载全部分镜") : QStringLiteral("重试未完成的保存");
}

bool BatchDownloadCard::buttonEnabled(bool downloadable, int total, int completed, bool active, bool busy)
{
    const bool allSaved = total >= 1 && completed == total;
    return downloadable && !allSaved && !busy && !active;
}

void BatchDownloadCard::showState()
{
    const StoryboardSaver &saver = *m_saver;
    m_button->setText(buttonTitle(saver.total(), saver.completed(), saver.failed(), saver.active()));
    // The store is held by a QPointer, so a card without a store, or one whose store is gone,
    // counts as not busy.
    m_button->setEnabled(buttonEnabled(m_downloadable, saver.total(), saver.completed(), saver.active(),
                                       m_store && m_store->busy()));
    m_footnote->setText(m_downloadable
                            ? QStringLiteral("按分镜编号依次保存到「下载/Miravel/剧集名」，已保存的视频不会重复下载。")
                            : QStringLiteral("所有分镜生成完成后可一键保存"));
    m_failures->setVisible(saver.failed() >= 1);
    m_failures->setText(QString::number(saver.failed()) + QStringLiteral(" 个保存失败，可重试。"));
}

#pragma once

#include "core/JSON.h"
#include "core/LocalFile.h"
#include "core/rules/StoryboardDownload.h"
#include "store/Route.h"
#include "ui/kit/page/PageLifecycle.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class AppStore;
class BatchDownloadCard;
class ConfirmationAlert;
class ElidedLabel;
class EmptyState;
class ErrorText;
class KeyedRows;
class MediaPicker;
class NativePlayer;
class PageContext;
class PageModel;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SegmentedPicker;
class SheetPresenter;
class StatusBadge;
class StoryboardSaver;
class TaskBanner;

// The page of one episode: its script and materials, its storyboards with their extraction and
// the saving of all their videos, and its finished video with the upload.
class EpisodeView final : public QWidget {
    Q_OBJECT
public:
    // `interval`: the pause between status refreshes while work runs.
    EpisodeView(PageContext &context, Route route, std::chrono::milliseconds interval = PageLifecycle::defaultInterval,
                QWidget *parent = nullptr);
    ~EpisodeView() override;

    PageModel *page() const { return m_page; }
    const std::shared_ptr<StoryboardSaver> &saver() const { return m_saver; }
    // "script", "boards" or "video".
    QString tab() const { return m_tab; }
    void setTab(const QString &tab);

    // The finished videos to save; none while the storyboards failed to load or are not all done.
    static std::optional<QList<StoryboardDownload>> downloads(const JSON &episode);
    // The episode's title, or "剧集制作".
    static QString titleText(const JSON &episode);

    SegmentedPicker *tabs() const { return m_tabs; }
    TaskBanner *banner() const { return m_banner; }
    StatusBadge *badge() const { return m_badge; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *materialsButton() const { return m_materials; }
    QPushButton *extractMaterialsButton() const { return m_extractMaterials; }
    QPushButton *extractBoardsButton() const { return m_extractBoards; }
    QPushButton *uploadButton() const { return m_upload; }
    QLabel *scriptText() const { return m_script; }
    QLabel *boardCount() const { return m_boardCount; }
    QWidget *boardsError() const { return m_boardsError; }
    EmptyState *boardsEmpty() const { return m_boardsEmpty; }
    BatchDownloadCard *batchCard() const { return m_batch; }
    QList<QWidget *> storyboardCards() const;
    EmptyState *videoEmpty() const { return m_videoEmpty; }
    NativePlayer *player() const;
    SheetPresenter *sheets() const { return m_sheets; }
    ConfirmationAlert *confirmation() const { return m_confirmation; }

    // Registers a picked finished video after uploading it.
    void uploadVideo(LocalFile file);
    // Starts saving all finished storyboard videos.
    void saveAll();

private:
    QWidget *buildScriptTab(QWidget *parent);
    QWidget *buildBoardsTab(QWidget *parent);
    QWidget *buildVideoTab(QWidget *parent);
    void refresh();
    void showTask();
    void showVideo();
    void updateEnabled();
    void reload();
    void push(const Route &route);
    void edit();
    void confirmExtraction(const QString &path);
    void act(const QString &path, JSON body, JSON data);

    PageContext &m_context;
    AppStore *m_store;
    PageModel *m_page;
    std::shared_ptr<StoryboardSaver> m_saver;
    QString m_tab = QStringLiteral("script");
    SheetPresenter *m_sheets;
    ConfirmationAlert *m_confirmation;
    MediaPicker *m_picker;
    QWidget *m_loadedContent;
    ElidedLabel *m_title;
    StatusBadge *m_badge;
    TaskBanner *m_banner;
    SegmentedPicker *m_tabs;
    QWidget *m_scriptTab;
    QWidget *m_boardsTab;
    QWidget *m_videoTab;
    QLabel *m_script;
    QPushButton *m_edit;
    QPushButton *m_materials;
    QPushButton *m_extractMaterials;
    QLabel *m_boardCount;
    QPushButton *m_extractBoards;
    QWidget *m_boardsError;
    ErrorText *m_boardsErrorText;
    BatchDownloadCard *m_batch;
    EmptyState *m_boardsEmpty;
    std::unique_ptr<KeyedRows> m_boards;
    QVBoxLayout *m_videoLayout;
    EmptyState *m_videoEmpty;
    QPointer<NativePlayer> m_player;
    QString m_playerURL;
    QPushButton *m_upload;
};

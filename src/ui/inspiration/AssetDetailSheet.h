#pragma once

#include "core/JSON.h"
#include "ui/kit/sheets/SheetDialog.h"

#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ImageLoader;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// One work of the asset center in a sheet: the picture (for a video its cover, with "播放视频"
// swapping in the player), the prompt, and two actions: save the full-size file to the
// Downloads folder, and hand the work to the inspiration composer as a reference. It talks to
// no service; a download runs to its end even if the sheet is closed.
class AssetDetailSheet final : public SheetDialog {
    Q_OBJECT
public:
    using Save = std::function<QCoro::Task<QUrl>(QString url, bool isVideo)>;
    using MakePlayer = std::function<QWidget *(QString url, QWidget *parent)>;

    // `onReuse` receives the reference object of the asset. `save` and `makePlayer` default to
    // the media saver and the native player (tests pass their own).
    AssetDetailSheet(JSON asset, ImageLoader *loader, std::function<void(JSON)> onReuse, QWidget *parent = nullptr,
                     Save save = {}, MakePlayer makePlayer = {});

    static constexpr int playerMaxHeight = 460;
    static QString title(const JSON &asset);

    bool playing() const { return m_playing; }
    bool saving() const { return m_saving; }
    QString notice() const;
    QPushButton *playButton() const { return m_play; }
    QPushButton *downloadButton() const { return m_download; }
    QPushButton *reuseButton() const { return m_reuse; }
    // "loading", "loaded" or "failed"; "playing" once the player replaced the picture.
    QString phase() const;

private:
    QWidget *buildMedia();
    QWidget *buildPrompt();
    void showPicture(const QImage &image);
    void play();
    void download();
    QCoro::Task<void> runDownload();
    void setSaving(bool saving);
    void setNotice(const QString &notice);

    JSON m_asset;
    bool m_isVideo;
    std::function<void(JSON)> m_onReuse;
    Save m_save;
    MakePlayer m_makePlayer;
    QVBoxLayout *m_column;
    QStackedWidget *m_media;
    QWidget *m_spinner = nullptr;
    QWidget *m_picture = nullptr;
    QWidget *m_failed = nullptr;
    QWidget *m_player = nullptr;
    QPushButton *m_play = nullptr;
    QLabel *m_notice;
    QPushButton *m_download;
    QPushButton *m_reuse;
    bool m_playing = false;
    bool m_saving = false;
};

#pragma once

#include "core/JSON.h"
#include "ui/kit/media/PreviewMedia.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class ElidedLabel;
class QAbstractButton;
class ErrorText;
class ImageLoader;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class SurfaceCard;

// One generation record of the creation space: model, state, prompt, progress, error and its
// results, each of which can be previewed, downloaded or handed back as a reference. The card
// keeps its own expanded/saving/message state while the host feeds newer copies of the record.
class InspirationRecordCard final : public QWidget {
    Q_OBJECT
public:
    // Downloads one result; the default keeps it in the Downloads product folder.
    using Saver = std::function<QCoro::Task<QUrl>(QString url, bool isVideo)>;

    explicit InspirationRecordCard(ImageLoader *images, QWidget *parent = nullptr);

    void setRecord(const JSON &record);
    // The header's title: the model's name, else what kind of work it makes.
    static QString title(const JSON &record);
    const JSON &record() const { return m_record; }
    void setSaver(Saver saver) { m_saver = std::move(saver); }

    QString titleText() const;
    QString statusText() const;
    bool progressShown() const;
    // The bar's value in percent.
    double progressValue() const;
    QString progressText() const;
    QString errorText() const;
    QString messageText() const { return m_messageText; }
    bool expanded() const { return m_expanded; }
    bool saving() const { return m_saving; }
    ElidedLabel *promptLabel() const { return m_prompt; }
    const QList<JSON> &mediaItems() const { return m_items; }
    // Per media item, in order: the preview control (tile or play button), download, reuse.
    QList<QPushButton *> downloadButtons() const;
    QList<QAbstractButton *> previewButtons() const;
    QList<QPushButton *> reuseButtons() const;

    void setExpanded(bool expanded);
    void save(const QString &url, bool isVideo);

signals:
    void preview(const PreviewMedia &media);
    void reuse(const JSON &item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct MediaRow {
        QAbstractButton *preview;
        QPushButton *download;
        QPushButton *reuse;
        QWidget *actions;
    };

    void rebuildMedia(const QList<JSON> &items);
    void updateSaving();
    void finishSave(const QString &message);
    static QCoro::Task<void> runSave(QPointer<InspirationRecordCard> card, Saver saver, QString url, bool isVideo);

    ImageLoader *m_images;
    JSON m_record;
    QList<JSON> m_items;
    QList<MediaRow> m_rows;
    Saver m_saver;
    bool m_expanded = false;
    bool m_saving = false;
    QString m_messageText;

    SurfaceCard *m_card;
    QLabel *m_title;
    QLabel *m_status;
    ElidedLabel *m_prompt;
    QProgressBar *m_progress;
    QLabel *m_progressText;
    ErrorText *m_error;
    QVBoxLayout *m_mediaColumn;
    QLabel *m_message;
};

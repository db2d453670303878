#pragma once

#include <QCoro/QCoroTask>

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class ElidedLabel;
class QLabel;
class QPushButton;

// The top row of a media preview: the title, the result of the last download, the reveal button
// for a saved file, the download button and "关闭". One download at a time; a download keeps
// running when the preview closes, and its result then goes nowhere.
class PreviewHeader final : public QWidget {
    Q_OBJECT
public:
    PreviewHeader(QString title, QString url, bool isVideo, std::function<void()> close, QWidget *parent = nullptr);

    bool isVideo() const { return m_isVideo; }
    bool saving() const { return m_saving; }
    std::optional<QUrl> saved() const { return m_saved; }
    QString message() const { return m_message; }

    // Saves the medium into Downloads/Miravel under the title.
    void download();

signals:
    // saving, saved or message changed.
    void changed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<void> runDownload();
    void finishDownload(std::optional<QUrl> saved, QString message);
    void refresh();

    QString m_title;
    QString m_url;
    bool m_isVideo;
    std::function<void()> m_close;
    bool m_saving = false;
    std::optional<QUrl> m_saved;
    QString m_message;

    ElidedLabel *m_titleLabel;
    QLabel *m_messageLabel;
    QPushButton *m_reveal;
    QPushButton *m_download;
    QPushButton *m_closeButton;
};

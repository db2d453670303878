#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTemporaryFile>
#include <QUrl>


// One plain GET of a medium, sent once (a dropped connection fails it, it is never fetched
// again unseen), streamed into a temporary file in the folder it will be saved in (so the final
// move is a rename on one file system). Through the kit's plain network access: none of the
// service's headers, cookies or credentials. Destroy with deleteLater().
class MediaDownload final : public QObject {
    Q_OBJECT
public:
    MediaDownload(QUrl url, const QString &folder, QObject *parent = nullptr);
    ~MediaDownload() override;

    // Creates the temporary file and sends the request; false when the file cannot be created.
    bool start();
    QNetworkReply *reply() const { return m_reply; }
    QString filePath() const { return m_file.fileName(); }
    // Why start() could not create the temporary file.
    QString fileError() const { return m_file.errorString(); }
    // Flushes and closes the file; empty when everything reached the disk, else the reason.
    QString finishFile();
    // The file has been moved away: nothing is left to clean up.
    void release() { m_file.setAutoRemove(false); }

private:
    void writeAvailable();

    QUrl m_url;
    QTemporaryFile m_file;
    QPointer<QNetworkReply> m_reply;
    QString m_writeError;
};

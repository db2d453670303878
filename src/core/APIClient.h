#pragma once

#include "CancelToken.h"
#include "ContentCoding.h"
#include "JSON.h"
#include "TimeoutProfile.h"

#include <QByteArray>
#include <QMap>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// The one HTTPS client of the service: builds requests with the service's headers, sends them
// under the time-out profile of their path and unwraps the {code, message, data} envelope.
//
// Held by std::shared_ptr and released with deleteLater(); a client is never changed, the owner
// replaces it. Every exchange keeps its client alive until it ends, so the requests of a
// replaced client run to their end.
class APIClient final : public QObject, public std::enable_shared_from_this<APIClient> {
    Q_OBJECT
public:
    // Query pairs, sorted by key.
    using Query = QMap<QString, QString>;

    // A built request: what to send, how and with which body (none for GET).
    struct Request {
        QNetworkRequest request;
        QByteArray method;
        std::optional<QByteArray> body;
    };

    // Far beyond any answer the service gives (a long list runs to tens of MB), so only a broken or
    // hostile answer reaches it.
    static constexpr qint64 largestAnswer = 256 * 1024 * 1024;

    // answerLimit: the most bytes an answer may have, as received and once inflated; tests lower it.
    static std::shared_ptr<APIClient> create(QUrl baseURL, QString token, TimeoutProfiles timeouts = {},
                                             qint64 answerLimit = largestAnswer);
    ~APIClient() override;

    const QUrl &baseURL() const { return m_baseURL; }
    const QString &token() const { return m_token; }
    const TimeoutProfiles &timeouts() const { return m_timeouts; }

    // An empty team or project sends no workspace or project header. Any body, null included,
    // makes a JSON POST. Throws InputError "接口路径无效" / "接口地址无效", or "请求头无效" when
    // the token, team or project holds a line break or NUL.
    Request makeRequest(const QString &path, const QString &team = {}, const QString &project = {},
                        const std::optional<JSON> &body = std::nullopt, const Query &query = {}) const;

    // Sends the request and returns the "data" object of the reply. Throws InputError,
    // APIError, NetworkError, or TaskCancelled when the token fires. An answer larger than the
    // answer limit is cut off when it passes it and read as an unreadable answer.
    QCoro::Task<JSON> request(QString path, QString team = {}, QString project = {},
                              std::optional<JSON> body = std::nullopt, Query query = {},
                              CancelToken cancel = {});

    // The response envelope: the "data" object of a reply, or the APIError it stands for.
    static JSON decode(const QByteArray &bytes, int status);

    // Answers larger than this may take more than a frame to parse: request() decodes them on a
    // worker thread. Smaller ones are decoded at once, without the hop.
    static constexpr qsizetype largeAnswer = 1024 * 1024;

    // Signs an upload with the service, streams the file to the signed storage address and
    // returns the stored file's public address.
    QCoro::Task<QString> upload(QString filePath, QString fileName, QString contentType, QString kind,
                                QString team = {}, QString project = {}, CancelToken cancel = {});

    // A request with no cache, no cookies, no stored credentials and no redirects: every
    // exchange stands alone. Headers are the caller's.
    static QNetworkRequest plainRequest(const QUrl &url);

private:
    struct DeleteLater {
        void operator()(QObject *object) const;
    };
    using ReplyPtr = std::unique_ptr<QNetworkReply, DeleteLater>;

    // What came back: an HTTP status (with the body when asked for and the status is 2xx), or
    // no HTTP response at all. The body is as it came, with the content codings applied to it.
    struct Outcome {
        bool http = false;
        int status = 0;
        QByteArray body;
        QList<ContentCoding::Coding> codings;
    };

    APIClient(QUrl baseURL, QString token, TimeoutProfiles timeouts, qint64 answerLimit);

    // Whether finish() keeps the body of a 2xx answer, or drops every body as it comes.
    enum class Body { kept, dropped };

    ReplyPtr send(const Request &request);
    // Waits for the reply under the profile's timers and the token. Failures without an HTTP
    // status (and a 2xx answer cut short) throw NetworkError or TaskCancelled. A body larger than
    // bodyLimit, kept or not, is cut off as it passes it; for a 2xx answer that throws an
    // unreadable answer.
    static QCoro::Task<Outcome> finish(ReplyPtr reply, TimeoutProfile profile, CancelToken cancel, qint64 bodyLimit,
                                       Body kept);
    // The decode of a large or compressed answer (inflated to at most `limit` bytes) on a worker
    // thread, awaited. Throws TaskCancelled when the token fires meanwhile.
    static QCoro::Task<JSON> decodeAside(Outcome outcome, qint64 limit, CancelToken cancel);

    QUrl m_baseURL;
    QString m_token;
    TimeoutProfiles m_timeouts;
    qint64 m_answerLimit;
    // The network manager, made with the first request: a client is rebuilt with every session
    // change, and the sign-in screen sends nothing until the user asks.
    QNetworkAccessManager *manager();

    QNetworkAccessManager *m_manager = nullptr; // child
};

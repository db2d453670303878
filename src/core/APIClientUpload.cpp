// The file upload: the service signs, the file goes straight to the storage host.
#include "APIClient.h"

#include "Errors.h"
#include "NumberText.h"
#include "OneShotBody.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>

namespace {

// Refused when the service's limit is at least one byte and the readable size exceeds it.
void checkSize(const JSON &signature, const QString &filePath)
{
    const std::optional<qint64> limit = NumberText::toInt64(signature.text(u"sizeLimit"));
    const QFileInfo info(filePath);
    if (!limit || *limit < 1 || !info.exists())
        return;
    require(info.size() <= *limit, QStringLiteral("文件超出上传大小限制"));
}

QUrl signedTarget(const JSON &signature)
{
    const QUrl url(signature.text(u"signedUrl"), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        throw APIError(-1, QStringLiteral("上传地址无效"));
    require(url.scheme().toLower() == u"https", QStringLiteral("上传地址必须使用 HTTPS"));
    return url;
}

bool isToken(const QByteArray &name)
{
    static const QByteArray marks("!#$%&'*+-.^_`|~");
    return !name.isEmpty() && std::all_of(name.cbegin(), name.cend(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || marks.contains(c);
    });
}

// The storage's headers come from the service: a name that is not a header name, a value that
// could end the header line, or a header that frames the message would let it rewrite the
// request itself, so such a signature is refused.
bool isSafeHeader(const QByteArray &name, const QByteArray &value)
{
    static const QByteArrayList framing = {"host", "content-length", "transfer-encoding", "connection"};
    return isToken(name) && !framing.contains(name.toLower()) && !value.contains('\r') && !value.contains('\n')
           && !value.contains('\0');
}

QNetworkRequest transferRequest(const QUrl &target, const QString &contentType, const JSON &headers)
{
    QNetworkRequest request = APIClient::plainRequest(target);
    request.setRawHeader("Content-Type", contentType.toUtf8());
    // setRawHeader replaces a header of the same name (any case), so the signer's win.
    for (const JSON::Member &member : headers.objectValue()) {
        const QByteArray name = member.first.toUtf8();
        const QByteArray value = member.second.stringValue().toUtf8();
        if (!isSafeHeader(name, value))
            throw APIError(-1, QStringLiteral("上传地址无效"));
        request.setRawHeader(name, value);
    }
    return request;
}

QString publicAddress(const JSON &signature)
{
    QString host = signature.text(u"host");
    while (host.endsWith(u'/'))
        host.chop(1);
    const QString key = signature.text(u"objectKey");
    require(!host.isEmpty() && !key.isEmpty(), QStringLiteral("上传响应缺少文件地址"));
    return host + u'/' + key;
}

} // namespace

QCoro::Task<QString> APIClient::upload(QString filePath, QString fileName, QString contentType, QString kind,
                                       QString team, QString project, CancelToken cancel)
{
    const std::shared_ptr<APIClient> self = shared_from_this();
    const bool script = kind == u"scripts";
    Query query{{QStringLiteral("fileName"), fileName}, {QStringLiteral("contentType"), contentType}};
    if (!script)
        query.insert(QStringLiteral("type"), kind);
    const QString signPath = script ? QStringLiteral("workspace/upload/sign") : QStringLiteral("upload/public-token");
    const JSON signature = co_await request(signPath, team, project, std::nullopt, query, cancel);

    checkSize(signature, filePath);
    const QUrl target = signedTarget(signature);
    const QNetworkRequest transfer = transferRequest(target, contentType, signature.obj(u"headers"));

    // Streamed from disk as the socket drains, once: a transfer whose connection drops is a failed
    // transfer, never silently sent again and reported as stored.
    auto file = std::make_unique<QFile>(filePath);
    if (!file->open(QIODevice::ReadOnly))
        throw NetworkError(file->exists() ? -1102 : -1100); // no permission to read / file does not exist
    cancel.throwIfCancelled();
    const qint64 size = file->size();
    auto body = std::make_unique<OneShotBody>(std::move(file), size);
    ReplyPtr reply(OneShotBody::send(manager(), transfer, QByteArrayLiteral("PUT"), std::move(body), true));
    // The storage host's answer says nothing the status does not: it is read and dropped, and cut
    // off like any answer once it passes the answer limit.
    const Outcome outcome = co_await finish(std::move(reply), m_timeouts.upload, cancel, m_answerLimit, Body::dropped);

    if (!outcome.http)
        throw APIError(-1, QStringLiteral("上传失败：HTTP 0"));
    if (outcome.status < 200 || outcome.status > 299) {
        // A 401 from the storage host says nothing about the user's session with the service,
        // so it must not read as an expired session.
        const qint64 code = outcome.status == 401 ? -1 : outcome.status;
        throw APIError(code, QStringLiteral("上传失败：HTTP %1").arg(outcome.status));
    }
    co_return publicAddress(signature);
}

// Peak resident memory growth of uploading a 200 MB file: the transfer must stream from disk.
//
// The loopback service keeps what it receives in memory, so the client runs in a child process
// of this program and measures only itself.
#include "support/FakeService.h"
#include "support/RunSync.h"

#include "core/APIClient.h"
#include "core/Errors.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// At 200 MB the file is about six times the 32 MB growth limit, so a client holding the whole body
// in memory would clearly exceed it.
constexpr qint64 fileSize = 200LL * 1024 * 1024;

// The process's peak resident set size in KiB (Linux), -1 when unknown.
qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // VmHWM is a high-water mark that keeps buffers already freed by the time it is read. From
        // "VmHWM:   51200 kB" the label is cut, the padding trimmed, and the part before the space
        // gives 51200.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Client role: exits with 0 when the growth stays under the limit, 1 when the upload throws or
// grows too much, and 2 when the certificate cannot be opened.
int runClient(const QString &baseURL, const QString &certificatePath, const QString &filePath)
{
    QFile pem(certificatePath);
    if (!pem.open(QIODevice::ReadOnly))
        return 2;
    // The service's own certificate must be among the default authorities before the client
    // connects, or the TLS handshake would be refused.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(QSslCertificate::fromData(pem.readAll(), QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(configuration);

    const auto client = APIClient::create(QUrl(baseURL), QStringLiteral("token"));
    // Read after the certificate and client are set up, so their memory belongs to the baseline
    // and not to the growth.
    const qint64 before = peakResidentKiB();
    try {
        const QString address = runSync(client->upload(filePath, QStringLiteral("big.mp4"), QStringLiteral("video/mp4"),
                                                       QStringLiteral("common")),
                                        300000);
        std::printf("uploaded: %s\n", qPrintable(address));
    } catch (...) {
        std::printf("upload failed: %s\n", qPrintable(describe(std::current_exception())));
        return 1;
    }
    const qint64 after = peakResidentKiB();
    std::printf("peak RSS before upload: %.1f MB, after: %.1f MB, growth: %.1f MB (limit 32 MB)\n", before / 1024.0,
                after / 1024.0, (after - before) / 1024.0);
    // Both readings are in KiB, so the limit is 32768; growth of exactly that much already fails.
    return (after - before) < 32 * 1024 ? 0 : 1;
}

int runBenchmark(QCoreApplication &app)
{
    QTemporaryDir dir;
    const QString filePath = dir.filePath(QStringLiteral("big.mp4"));
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(fileSize))
        return 2;
    file.close();

    FakeService service;
    qint64 received = 0;
    // The signed address leads back to this same service, so the upload that follows the token
    // request reaches the PUT handler below.
    const JSON signature = JSON::object({{"signedUrl", service.url(QStringLiteral("/bucket/big.mp4"))},
                                         {"host", "https://cdn.example.com"},
                                         {"objectKey", "big.mp4"}});
    service.on("GET", QStringLiteral("upload/public-token"), FakeReply::envelope(signature));
    service.on("PUT", QStringLiteral("/bucket/big.mp4"), [&received](const RecordedRequest &request) {
        received = request.body.size();
        return FakeReply::raw(QByteArray(), 200);
    });
    const QString certificatePath = dir.filePath(QStringLiteral("ca.pem"));
    QFile pem(certificatePath);
    if (!pem.open(QIODevice::WriteOnly))
        return 2;
    // The client is a separate process, so it gets the certificate through a file whose path is
    // passed as an argument.
    pem.write(FakeService::certificate().toPem());
    pem.close();

    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    // Connected before the start so that the end of a short-lived client is not missed. The event
    // loop keeps this process handling events while the client runs.
    QObject::connect(&client, &QProcess::finished, &loop, &QEventLoop::quit);
    client.start(app.applicationFilePath(),
                 {QStringLiteral("--client"), service.baseUrl().toString(), certificatePath, filePath});
    loop.exec();
    std::printf("service received %lld of %lld bytes\n", static_cast<long long>(received),
                static_cast<long long>(fileSize));
    // The client's own code counts only after a normal exit with all 209715200 bytes received; a
    // client reporting 0 after a partial transfer still yields 1.
    return client.exitStatus() == QProcess::NormalExit && received == fileSize ? client.exitCode() : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Five arguments are the program path, the flag and its three values; anything else runs the
    // benchmark itself.
    if (args.size() == 5 && args[1] == u"--client")
        return runClient(args[2], args[3], args[4]);
    return runBenchmark(app);
}

// The peak resident memory of a client whose answer never ends, against the client's answer limit:
// the loopback service sends an endless body as fast as the client takes it, to a read and to an
// upload's transfer, and each round prints how far the client's resident memory rose above where
// the round began, at its peak, how long the request took to end, and what it ended with.
//
// The loopback service encrypts and writes on its own thread of control, so the client runs in a
// child process of this program and only its own memory is measured; each round is a new process.
//
// While the answer arrives the interface thread may be busy elsewhere (a page lays out, an image
// decodes): once the answer's connection is up, the client's thread is held for --busy-ms.
//
// Options: --limit-mb 3 --rounds 5 --kind read|upload|both --busy-ms 1000.
#include "support/FakeService.h"
#include "support/RunSync.h"

#include "core/APIClient.h"
#include "core/Errors.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkReply>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

const QString readPath = QStringLiteral("workspace/materials");
int busyMs = 1000;

// Holds the thread for busyMs once the connection of each new request but the signing one is up.
void holdOnceConnected(QObject *client)
{
    for (QNetworkReply *reply : client->findChildren<QNetworkReply *>()) {
        if (reply->property("watched").toBool() || reply->url().path().endsWith(u"/upload/public-token"))
            continue;
        reply->setProperty("watched", true);
        // Qt's network thread waits for this signal to be handled: the hold comes after it.
        QObject::connect(reply, &QNetworkReply::encrypted, reply, [] {
            QTimer::singleShot(0, [] {
                QElapsedTimer spin;
                spin.start();
                while (spin.elapsed() < busyMs) {
                }
            });
        });
    }
}

// A field of /proc/self/status in MiB ("VmRSS", "VmHWM"); -1 where there is none.
double statusMegabytes(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Starts the peak resident size (VmHWM) over from the present one; whether the system allows it.
bool restartPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

QCoro::Task<QString> readOrUpload(std::shared_ptr<APIClient> client, QString kind, QString filePath)
{
    if (kind == u"upload")
        co_return co_await client->upload(filePath, QStringLiteral("clip.mp4"), QStringLiteral("video/mp4"),
                                          QStringLiteral("common"));
    co_await client->request(readPath);
    co_return QString();
}

// One round in this (child) process. Prints the round's line, then "= peak" for the parent.
int runClient(const QString &baseURL, const QString &certificatePath, const QString &kind, qint64 limit,
              const QString &filePath, int round)
{
    QFile pem(certificatePath);
    if (!pem.open(QIODevice::ReadOnly))
        return 2;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(QSslCertificate::fromData(pem.readAll(), QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(configuration);

    const auto client = APIClient::create(QUrl(baseURL), QStringLiteral("token"), TimeoutProfiles{}, limit);
    // Once the answer's connection is up, the interface thread is held, as a busy one would be.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&client] { holdOnceConnected(client.get()); });
    watch.start(1);
    const double before = statusMegabytes("VmRSS");
    const bool peakRestarted = restartPeak();
    QElapsedTimer clock;
    clock.start();
    QString outcome = QStringLiteral("ended without error");
    try {
        runSync(readOrUpload(client, kind, filePath), 60000);
    } catch (...) {
        outcome = describe(std::current_exception());
    }
    const double elapsed = double(clock.nsecsElapsed()) / 1e6;
    const double peak = statusMegabytes("VmHWM") - (peakRestarted ? before : 0);
    std::printf("round %d: %s after %7.1f ms   peak %s%6.1f MiB\n", round, qPrintable(outcome), elapsed,
                peakRestarted ? "+" : "", peak);
    std::printf("= %f\n", peak);
    return 0;
}

int runRounds(QCoreApplication &app, const QStringList &clientArguments, int rounds)
{
    QList<double> peaks;
    for (int round = 1; round <= rounds; ++round) {
        QProcess client;
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QEventLoop loop;
        QObject::connect(&client, &QProcess::finished, &loop, &QEventLoop::quit);
        client.start(app.applicationFilePath(),
                     clientArguments + QStringList{QString::number(round), QString::number(busyMs)});
        loop.exec();
        for (const QByteArray &line : client.readAllStandardOutput().split('\n')) {
            if (line.startsWith("= "))
                peaks << line.mid(2).toDouble();
            else if (!line.isEmpty())
                std::printf("%s\n", line.constData());
        }
        std::fflush(stdout);
        if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0)
            return 1;
    }
    std::printf("peak memory above the round's start: median %.1f MiB, worst %.1f MiB\n", median(peaks),
                *std::max_element(peaks.cbegin(), peaks.cend()));
    return 0;
}

int runBenchmark(QCoreApplication &app, qint64 limit, int rounds, const QString &kinds)
{
    FakeService service;
    QTemporaryDir dir;
    const QString filePath = dir.filePath(QStringLiteral("clip.mp4"));
    QFile clip(filePath);
    if (!clip.open(QIODevice::WriteOnly))
        return 2;
    clip.write(QByteArray(64 * 1024, 'v'));
    clip.close();
    const JSON signature = JSON::object({{"signedUrl", service.url(QStringLiteral("/bucket/clip.mp4"))},
                                         {"host", "https://cdn.example.com"},
                                         {"objectKey", "clip.mp4"}});
    service.on("GET", QStringLiteral("upload/public-token"), FakeReply::envelope(signature));
    service.on("PUT", QStringLiteral("/bucket/clip.mp4"), FakeReply::endless(200, false));
    service.on("GET", readPath, FakeReply::endless(200, false));

    const QString certificatePath = dir.filePath(QStringLiteral("ca.pem"));
    QFile pem(certificatePath);
    if (!pem.open(QIODevice::WriteOnly))
        return 2;
    pem.write(FakeService::certificate().toPem());
    pem.close();

    for (const QString &kind : {QStringLiteral("read"), QStringLiteral("upload")}) {
        if (kinds != u"both" && kinds != kind)
            continue;
        std::printf("an endless answer to %s, answer limit %.1f MiB, interface thread held %d ms\n",
                    kind == u"read" ? "a read" : "an upload", limit / 1048576.0, busyMs);
        std::fflush(stdout);
        const QStringList clientArguments = {QStringLiteral("--client"), service.baseUrl().toString(), certificatePath,
                                             kind, QString::number(limit), filePath};
        if (const int failed = runRounds(app, clientArguments, rounds))
            return failed;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 9 && args[1] == u"--client") {
        busyMs = args[8].toInt();
        return runClient(args[2], args[3], args[4], args[5].toLongLong(), args[6], std::max(1, args[7].toInt()));
    }
    qint64 limitMegabytes = 3;
    int rounds = 5;
    QString kinds = QStringLiteral("both");
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--limit-mb")
            limitMegabytes = std::max(1, args[i + 1].toInt());
        else if (args[i] == u"--rounds")
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == u"--kind")
            kinds = args[i + 1];
        else if (args[i] == u"--busy-ms")
            busyMs = std::max(0, args[i + 1].toInt());
    }
    return runBenchmark(app, limitMegabytes * 1024 * 1024, rounds, kinds);
}

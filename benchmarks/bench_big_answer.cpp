// The interface thread's longest gap while a request reads a 50 MB answer from the loopback
// service: a timer ticks every 2 ms on the thread that sends the request, and each round prints
// the longest time between two ticks, beside the longest gap of the same thread left idle and the
// time it takes to let go of the answer afterwards.
//
// The loopback service encrypts and writes on its own thread of control, so the client runs in a
// child process of this program and only its own thread is measured.
//
// Options: --mb 50 --rounds 5.
#include "support/FakeService.h"
#include "support/RunSync.h"

#include "core/APIClient.h"
#include "core/Errors.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

const QString answerPath = QStringLiteral("workspace/materials");

// A service-like page of rows, as large as asked.
QByteArray generatedAnswer(qint64 bytes)
{
    const JSON row = JSON::object({
        {"id", "100000"},
        {"name", QStringLiteral("第1集 分镜 雨夜的追逐与重逢，角色在街角相遇")},
        {"status", "completed"},
        {"progress", 100},
        {"score", 0.5},
        {"createdAt", 1765843200000.0},
        {"prompt", QStringLiteral("镜头缓慢推进，女主角转身，霓虹灯光映在湿润的路面上，远处传来雷声。")},
        {"versions", JSON::array({JSON::object({{"id", 1}, {"url", "https://cdn.miravel.example/a/b.mp4"},
                                               {"isMain", true}, {"duration", 5.5}}),
                                  JSON::object({{"id", 2}, {"url", JSON()}, {"isMain", false}})})},
        {"tags", JSON::array({"角色", "场景", "道具"})},
    });
    const qint64 count = std::max<qint64>(1, bytes / row.serialized().size());
    QList<JSON> rows;
    rows.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        rows.append(row.merging({{"id", QString::number(100000 + i)}, {"progress", i % 101}}));
    return JSON::object({{"code", 0}, {"message", "ok"},
                         {"data", JSON::object({{"list", JSON::list(rows)}, {"total", count}})}})
        .serialized();
}

// Ticks every 2 ms and keeps the longest time between two ticks.
class GapWatch final {
public:
    GapWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_clock.nsecsElapsed());
            m_clock.restart();
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        m_longest = std::max(m_longest, m_clock.nsecsElapsed());
        return double(m_longest) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

int runClient(const QString &baseURL, const QString &certificatePath, int rounds)
{
    QFile pem(certificatePath);
    if (!pem.open(QIODevice::ReadOnly))
        return 2;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(QSslCertificate::fromData(pem.readAll(), QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(configuration);

    const auto client = APIClient::create(QUrl(baseURL), QStringLiteral("token"));
    GapWatch watch;
    QList<double> gaps;
    QList<double> idleGaps;
    for (int round = 1; round <= rounds; ++round) {
        watch.start();
        QElapsedTimer clock;
        clock.start();
        JSON answer;
        try {
            answer = runSync(client->request(answerPath), 120000);
        } catch (...) {
            std::printf("request failed: %s\n", qPrintable(describe(std::current_exception())));
            return 1;
        }
        const double gap = watch.stop();
        const double elapsed = double(clock.nsecsElapsed()) / 1e6;
        // Letting go of the answer is the caller's affair (a page keeps it until its next load):
        // timed on its own, outside the gap.
        const qsizetype rows = answer.rows(u"list").size();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // what else still holds it
        QElapsedTimer releaseClock;
        releaseClock.start();
        answer = JSON();
        const double release = double(releaseClock.nsecsElapsed()) / 1e6;
        // The same thread doing nothing for as long: what the machine alone does to the ticks.
        watch.start();
        QEventLoop idle;
        QTimer::singleShot(int(elapsed), &idle, &QEventLoop::quit);
        idle.exec();
        const double idleGap = watch.stop();
        gaps << gap;
        idleGaps << idleGap;
        std::printf("round %d: %lld rows in %7.1f ms   longest gap %6.1f ms   (idle %5.1f ms)   release %5.1f ms\n",
                    round, static_cast<long long>(rows), elapsed, gap, idleGap, release);
        std::fflush(stdout);
    }
    std::printf("longest gap: median %.1f ms, worst %.1f ms   (idle: median %.1f ms, worst %.1f ms)\n",
                median(gaps), *std::max_element(gaps.cbegin(), gaps.cend()), median(idleGaps),
                *std::max_element(idleGaps.cbegin(), idleGaps.cend()));
    return 0;
}

int runBenchmark(QCoreApplication &app, qint64 bytes, int rounds)
{
    const QByteArray answer = generatedAnswer(bytes);
    std::printf("answer: %.1f MB\n", answer.size() / 1e6);
    std::fflush(stdout);
    FakeService service;
    service.on("GET", answerPath, FakeReply::raw(answer));

    QTemporaryDir dir;
    const QString certificatePath = dir.filePath(QStringLiteral("ca.pem"));
    QFile pem(certificatePath);
    if (!pem.open(QIODevice::WriteOnly))
        return 2;
    pem.write(FakeService::certificate().toPem());
    pem.close();

    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    QObject::connect(&client, &QProcess::finished, &loop, &QEventLoop::quit);
    client.start(app.applicationFilePath(), {QStringLiteral("--client"), service.baseUrl().toString(),
                                             certificatePath, QString::number(rounds)});
    loop.exec();
    return client.exitStatus() == QProcess::NormalExit ? client.exitCode() : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == u"--client")
        return runClient(args[2], args[3], std::max(1, args[4].toInt()));
    qint64 megabytes = 50;
    int rounds = 5;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--mb")
            megabytes = std::max(1, args[i + 1].toInt());
        else if (args[i] == u"--rounds")
            rounds = std::max(1, args[i + 1].toInt());
    }
    return runBenchmark(app, megabytes * 1000 * 1000, rounds);
}

// The interface thread's longest gap while a request reads a 50 MB answer from the loopback
// service, sent plain and gzip-compressed: a timer ticks every 2 ms on the thread that sends the
// request, and each round prints the longest time between two ticks, beside the longest gap of the
// same thread left idle, the time it takes to let go of the answer afterwards, and how far the
// resident memory rose above where the round began, at its peak.
//
// The loopback service encrypts and writes on its own thread of control, so the client runs in a
// child process of this program and only its own thread is measured. Each round is a new client
// process, so memory that one round freed but the allocator kept does not hide the next round's peak.
//
// Options: --mb 50 --rounds 5 --encoding plain|gzip|both.
#include "support/FakeService.h"
#include "support/RunSync.h"

#include "core/APIClient.h"
#include "core/Errors.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

const QString plainPath = QStringLiteral("workspace/materials");
const QString gzipPath = QStringLiteral("workspace/materials/gzip");

// A field of /proc/self/status in MB ("VmRSS", "VmHWM"); -1 where there is none.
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

// A signed address's query as a storage host writes it: letters no compressor can shorten.
QString signature(QRandomGenerator &random)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    QString text(96, Qt::Uninitialized);
    for (QChar &c : text)
        c = QLatin1Char(letters[random.bounded(64)]);
    return text;
}

// A service-like page of rows, as large as asked; about a fifth of its size once compressed.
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
        {"cover", QStringLiteral("https://cdn.miravel.example/c/1.jpg?Signature=") + QString(96, u'x')},
        {"versions", JSON::array({JSON::object({{"id", 1}, {"url", "https://cdn.miravel.example/a/b.mp4"},
                                               {"isMain", true}, {"duration", 5.5}}),
                                  JSON::object({{"id", 2}, {"url", JSON()}, {"isMain", false}})})},
        {"tags", JSON::array({"角色", "场景", "道具"})},
    });
    const qint64 count = std::max<qint64>(1, bytes / row.serialized().size());
    QRandomGenerator random(52);
    QList<JSON> rows;
    rows.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        const QString cover = QStringLiteral("https://cdn.miravel.example/c/%1.jpg?Signature=%2").arg(i).arg(signature(random));
        rows.append(row.merging({{"id", QString::number(100000 + i)}, {"progress", i % 101}, {"cover", cover}}));
    }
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

// One round in this (child) process. Prints the round's line, then "= gap idle peak" for the parent.
int runClient(const QString &baseURL, const QString &certificatePath, const QString &path, int round)
{
    QFile pem(certificatePath);
    if (!pem.open(QIODevice::ReadOnly))
        return 2;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(QSslCertificate::fromData(pem.readAll(), QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(configuration);

    const auto client = APIClient::create(QUrl(baseURL), QStringLiteral("token"));
    GapWatch watch;
    const double before = statusMegabytes("VmRSS");
    const bool peakRestarted = restartPeak();
    watch.start();
    QElapsedTimer clock;
    clock.start();
    JSON answer;
    try {
        answer = runSync(client->request(path), 120000);
    } catch (...) {
        std::printf("request failed: %s\n", qPrintable(describe(std::current_exception())));
        return 1;
    }
    const double gap = watch.stop();
    const double elapsed = double(clock.nsecsElapsed()) / 1e6;
    // Without a restart the peak is the process's own since it began.
    const double peak = statusMegabytes("VmHWM") - (peakRestarted ? before : 0);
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
    std::printf("round %d: %lld rows in %7.1f ms   longest gap %6.1f ms   (idle %5.1f ms)   release %5.1f ms"
                "   peak %s%6.1f MB\n",
                round, static_cast<long long>(rows), elapsed, gap, idleGap, release, peakRestarted ? "+" : "", peak);
    std::printf("= %f %f %f\n", gap, idleGap, peak);
    return 0;
}

// Runs the rounds, each in a new client process, and prints their medians and worst figures.
int runRounds(QCoreApplication &app, const QStringList &clientArguments, int rounds)
{
    QList<double> gaps;
    QList<double> idleGaps;
    QList<double> peaks;
    for (int round = 1; round <= rounds; ++round) {
        QProcess client;
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QEventLoop loop;
        QObject::connect(&client, &QProcess::finished, &loop, &QEventLoop::quit);
        client.start(app.applicationFilePath(), clientArguments + QStringList{QString::number(round)});
        loop.exec();
        const QList<QByteArray> lines = client.readAllStandardOutput().split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith("= ")) {
                const QList<QByteArray> figures = line.mid(2).split(' ');
                gaps << figures.value(0).toDouble();
                idleGaps << figures.value(1).toDouble();
                peaks << figures.value(2).toDouble();
            } else if (!line.isEmpty()) {
                std::printf("%s\n", line.constData());
            }
        }
        std::fflush(stdout);
        if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0)
            return 1;
    }
    std::printf("longest gap: median %.1f ms, worst %.1f ms   (idle: median %.1f ms, worst %.1f ms)\n",
                median(gaps), *std::max_element(gaps.cbegin(), gaps.cend()), median(idleGaps),
                *std::max_element(idleGaps.cbegin(), idleGaps.cend()));
    std::printf("peak memory above the round's start: median %.1f MB, worst %.1f MB\n", median(peaks),
                *std::max_element(peaks.cbegin(), peaks.cend()));
    return 0;
}

int runBenchmark(QCoreApplication &app, qint64 bytes, int rounds, const QString &encoding)
{
    const QByteArray answer = generatedAnswer(bytes);
    FakeService service;
    const FakeReply plain = FakeReply::raw(answer);
    const FakeReply gzip = plain.gzipped();
    service.on("GET", plainPath, plain);
    service.on("GET", gzipPath, gzip);

    QTemporaryDir dir;
    const QString certificatePath = dir.filePath(QStringLiteral("ca.pem"));
    QFile pem(certificatePath);
    if (!pem.open(QIODevice::WriteOnly))
        return 2;
    pem.write(FakeService::certificate().toPem());
    pem.close();

    for (const bool compressed : {false, true}) {
        if (encoding != u"both" && (encoding == u"gzip") != compressed)
            continue;
        if (compressed)
            std::printf("answer: %.1f MB, gzip: %.1f MB on the wire\n", answer.size() / 1e6, gzip.body.size() / 1e6);
        else
            std::printf("answer: %.1f MB, plain\n", answer.size() / 1e6);
        std::fflush(stdout);
        const QStringList clientArguments = {QStringLiteral("--client"), service.baseUrl().toString(), certificatePath,
                                             compressed ? gzipPath : plainPath};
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
    if (args.size() == 6 && args[1] == u"--client")
        return runClient(args[2], args[3], args[4], std::max(1, args[5].toInt()));
    qint64 megabytes = 50;
    int rounds = 5;
    QString encoding = QStringLiteral("both");
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--mb")
            megabytes = std::max(1, args[i + 1].toInt());
        else if (args[i] == u"--rounds")
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == u"--encoding")
            encoding = args[i + 1];
    }
    return runBenchmark(app, megabytes * 1000 * 1000, rounds, encoding);
}

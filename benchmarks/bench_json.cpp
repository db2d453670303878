// Parses and serialises a generated service-like reply with our JSON and with QJsonDocument,
// side by side, and prints throughput and the ratio.
#include "core/JSON.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>

#include <cstdio>
#include <functional>

namespace {

// Rows are computed from the index alone, so each run gets the same bytes. Our own serialiser
// writes them, and both parsers then read that one buffer.
QByteArray generatedReply()
{
    QList<JSON> rows;
    rows.reserve(20000);
    for (int i = 0; i < 20000; ++i) {
        // The row index drives the variety: i = 0 is "processing", 1 and 2 are "completed", and
        // progress cycles from 0 to 100. Dividing by 7.0 gives most scores long fractions, so
        // number handling is exercised too.
        rows.append(JSON::object({
            {"id", QString::number(100000 + i)},
            {"name", QStringLiteral("第%1集 分镜 雨夜的追逐与重逢，角色在街角相遇").arg(i)},
            {"status", i % 3 ? "completed" : "processing"},
            {"progress", i % 101},
            {"score", 0.5 + i / 7.0},
            {"createdAt", 1765843200000.0 + i},
            {"prompt", QStringLiteral("镜头缓慢推进，女主角转身，霓虹灯光映在湿润的路面上，远处传来雷声。")},
            {"versions", JSON::array({JSON::object({{"id", i}, {"url", "https://cdn.miravel.example/a/b.mp4"},
                                                   {"isMain", true}, {"duration", 5.5}}),
                                      JSON::object({{"id", i + 1}, {"url", JSON()}, {"isMain", false}})})},
            {"tags", JSON::array({"角色", "场景", "道具"})},
        }));
    }
    return JSON::object({{"code", 0}, {"message", "ok"},
                         {"data", JSON::object({{"list", JSON(rows)}, {"total", 20000}})}})
        .serialized();
}

// Mean seconds per call of `work`, which runs repeat + 1 times because the first call is left out
// of the timing. `repeat` must be above zero, as it is the divisor.
double seconds(int repeat, const std::function<void()> &work)
{
    work(); // warm up
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < repeat; ++i)
        work();
    return timer.nsecsElapsed() / 1e9 / repeat;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray bytes = generatedReply();
    // Decimal megabytes of the input; the serialise figures divide by this size as well, not by
    // the length of each writer's output.
    const double mb = bytes.size() / 1e6;
    const int repeat = 5;

    // Both documents are declared outside the lambdas because the write timings below serialise
    // what the last parse left in them.
    JSON ours;
    QJsonDocument theirs;
    const double ourParse = seconds(repeat, [&] { ours = JSON::parse(bytes); });
    const double qtParse = seconds(repeat, [&] { theirs = QJsonDocument::fromJson(bytes); });
    QByteArray sink;
    const double ourWrite = seconds(repeat, [&] { sink = ours.serialized(); });
    const double qtWrite = seconds(repeat, [&] { sink = theirs.toJson(QJsonDocument::Compact); });

    QElapsedTimer copyTimer;
    copyTimer.start();
    for (int i = 0; i < 1000000; ++i) {
        JSON copy = ours;
        Q_UNUSED(copy);
    }
    // Total nanoseconds over the 1e6 passes, so this is the cost of one copy together with its
    // destruction.
    const double copyNs = copyTimer.nsecsElapsed() / 1e6;

    std::printf("reply size: %.1f MB\n", mb);
    // The ratio is Qt's time over ours: 0.02 s against 0.01 s prints 2.00, so above 1 means ours
    // is faster.
    std::printf("parse      ours %7.1f MB/s   QJsonDocument %7.1f MB/s   ratio %.2f\n", mb / ourParse,
                mb / qtParse, qtParse / ourParse);
    std::printf("serialise  ours %7.1f MB/s   QJsonDocument %7.1f MB/s   ratio %.2f\n", mb / ourWrite,
                mb / qtWrite, qtWrite / ourWrite);
    std::printf("copy of the parsed reply: %.1f ns\n", copyNs);
    return 0;
}

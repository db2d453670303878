// Peak memory of saving a large medium: a 1 GB body streamed by the loopback fake service is
// saved through MediaSaver while the process's peak resident size is watched.
#include "support/FakeService.h"
#include "support/RunSync.h"
#include "support/TestEnvironment.h"

#include "ui/kit/media/MediaSaver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 where unknown.
qint64 statusKB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Makes the peak resident size start again from the current one.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    const qint64 bytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : (qint64(1) << 30);

    FakeService service;
    service.on("GET", QStringLiteral("/media/big.mp4"), FakeReply::streamed(bytes));

    // Warm up the network stack and TLS so their one-time allocations are not counted.
    service.on("GET", QStringLiteral("/media/small.mp4"), FakeReply::raw("warm"));
    const QUrl warm = runSync(MediaSaver::save(service.url(QStringLiteral("/media/small.mp4")), true,
                                               QStringLiteral("warm"), std::nullopt));
    QFile::remove(warm.toLocalFile());

    resetPeak();
    const qint64 before = statusKB("VmRSS");
    QElapsedTimer timer;
    timer.start();
    const QUrl saved = runSync(MediaSaver::save(service.url(QStringLiteral("/media/big.mp4")), true,
                                                QStringLiteral("big"), std::nullopt),
                               10 * 60 * 1000);
    const qint64 elapsed = timer.elapsed();
    const qint64 peak = statusKB("VmHWM");
    const qint64 size = QFileInfo(saved.toLocalFile()).size();
    QFile::remove(saved.toLocalFile());

    QTextStream out(stdout);
    out << "bytes saved:        " << size << (size == bytes ? " (complete)" : " (INCOMPLETE)") << '\n'
        << "time:               " << elapsed << " ms (" << (elapsed > 0 ? bytes / 1024 / 1024 * 1000 / elapsed : 0)
        << " MB/s)\n"
        << "resident before:    " << before << " kB\n"
        << "peak resident:      " << peak << " kB\n"
        << "peak growth:        " << (peak - before) / 1024.0 << " MB\n";
    return size == bytes ? 0 : 1;
}

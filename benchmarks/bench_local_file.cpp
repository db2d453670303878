// Whether picking a large file keeps the interface responsive: a 16 ms timer must keep firing
// while a 1 GB video is copied and while a 24-megapixel bitmap is re-encoded as JPEG.
// For contrast, the same copy done on the calling thread shows how long the loop would stall.
#include "support/RunSync.h"
#include "support/TestEnvironment.h"

#include "core/Errors.h"
#include "core/LocalFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr qint64 videoSize = 1024LL * 1024 * 1024;
constexpr int tickMs = 16;
constexpr qint64 gapLimitMs = 100;

// Counts the ticks of a 16 ms timer and the longest time between two of them.
class TickMeter final {
public:
    TickMeter()
    {
        m_timer.setInterval(tickMs);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longestGap = std::max(m_longestGap, m_sinceTick.restart());
            ++m_ticks;
        });
        m_sinceTick.start();
        m_timer.start();
    }
    // The stretch since the last tick counts too: a loop blocked to the end has no late tick.
    qint64 longestGap() const { return std::max(m_longestGap, m_sinceTick.elapsed()); }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longestGap = 0;
    int m_ticks = 0;
};

struct Figures {
    qint64 elapsedMs;
    int ticks;
    qint64 longestGapMs;
};

Figures measurePick(const QString &path, MediaKind kind, QString *name)
{
    QElapsedTimer clock;
    clock.start();
    TickMeter meter;
    const LocalFile file = runSync(LocalFile::copy(path, kind), 600000);
    const Figures figures{clock.elapsed(), meter.ticks(), meter.longestGap()};
    *name = file.name();
    file.cleanup();
    return figures;
}

void print(const char *what, const Figures &figures)
{
    std::printf("%-34s %6lld ms, %5d ticks of %d ms (about %lld expected), longest gap %lld ms\n", what,
                static_cast<long long>(figures.elapsedMs), figures.ticks, tickMs,
                static_cast<long long>(figures.elapsedMs / tickMs), static_cast<long long>(figures.longestGapMs));
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    QTemporaryDir sources;

    const QString video = sources.filePath(QStringLiteral("big.mp4"));
    {
        QFile file(video);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(videoSize)) {
            std::printf("cannot make the 1 GB source\n");
            return 2;
        }
    }
    const QString bitmap = sources.filePath(QStringLiteral("poster.bmp"));
    {
        QImage image(6000, 4000, QImage::Format_RGB32);
        image.fill(QColor(30, 120, 200));
        if (!image.save(bitmap, "BMP")) {
            std::printf("cannot make the bitmap source\n");
            return 2;
        }
    }

    try {
        QString name;
        const Figures copy = measurePick(video, MediaKind::video, &name);
        print("pick of a 1 GB video:", copy);
        const Figures convert = measurePick(bitmap, MediaKind::image, &name);
        print("pick of a 6000x4000 bmp (to jpg):", convert);

        // The same copy on the calling thread, for contrast.
        QElapsedTimer clock;
        clock.start();
        TickMeter meter;
        const QString copyPath = sources.filePath(QStringLiteral("blocking.mp4"));
        QFile::copy(video, copyPath);
        QCoreApplication::processEvents();
        print("blocking copy on the loop thread:", {clock.elapsed(), meter.ticks(), meter.longestGap()});
        QFile::remove(copyPath);

        const bool responsive = copy.longestGapMs < gapLimitMs && convert.longestGapMs < gapLimitMs;
        std::printf("longest gap limit %lld ms: %s\n", static_cast<long long>(gapLimitMs),
                    responsive ? "kept" : "EXCEEDED");
        return responsive ? 0 : 1;
    } catch (...) {
        std::printf("pick failed: %s\n", qPrintable(describe(std::current_exception())));
        return 1;
    }
}

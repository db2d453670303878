// Start-up of the application against a floor: from process start to the first paint of the main
// window, and the peak resident memory by then. Run without arguments: starts itself several times
// under the offscreen platform with fresh preferences, alternating the application (--child: the
// same composition root, which reports "shown" at the first paint and exits) with a Qt Widgets
// window holding one label (--floor), and prints both medians and their ratios.
#include "ui/shell/MiravelApp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

constexpr int runs = 9;

// The process's peak resident set so far, in KiB (0 where the kernel does not tell).
long long peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// Reports once the first paint of a widget of the main window has been drawn (a label that
// has not drawn its text yet has not loaded a font either), then leaves at once: tearing down is
// not part of the start.
class FirstPaint final : public QObject {
public:
    FirstPaint(QWidget *window, const QElapsedTimer *clock, qint64 appReady, qint64 shown)
        : m_window(window), m_clock(clock), m_appReady(appReady), m_shown(shown)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_painting && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window) {
            m_painting = true;
            // Runs once the frame this paint belongs to has been drawn and flushed.
            QTimer::singleShot(0, this, [this] {
                // Phases inside the process, from the start of main().
                std::printf("shown application=%lld shown=%lld painted=%lld peakKiB=%lld\n",
                            static_cast<long long>(m_appReady), static_cast<long long>(m_shown),
                            static_cast<long long>(m_clock->elapsed()), peakResidentKiB());
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    QWidget *m_window;
    const QElapsedTimer *m_clock;
    qint64 m_appReady;
    qint64 m_shown;
    bool m_painting = false;
};

// Notes when the window first paints, whatever it shows then.
class EarlyPaint final : public QObject {
public:
    EarlyPaint(QWidget *window, const QElapsedTimer *clock) : QObject(window), m_clock(clock) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest) {
            std::fprintf(stderr, "window first painted at %lld ms inside main\n", static_cast<long long>(m_clock->elapsed()));
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    const QElapsedTimer *m_clock;
};

int child(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    const qint64 appReady = clock.elapsed();
    QApplication::setOrganizationName(QStringLiteral("Miravel"));
    QApplication::setApplicationName(QStringLiteral("Miravel"));
    MiravelApp miravel(AppStore::standardDependencies());
    std::unique_ptr<FirstPaint> watcher;
    QObject::connect(&miravel, &MiravelApp::shown, &app, [&] {
        watcher = std::make_unique<FirstPaint>(miravel.mainWindow(), &clock, appReady, clock.elapsed());
        app.installEventFilter(watcher.get());
    });
    QTimer::singleShot(20000, &app, [] {
        std::fputs("timeout\n", stdout);
        std::_Exit(2);
    });
    miravel.start();
    // The window itself is up before the session is read; its first paint is reported too.
    if (QWidget *window = miravel.mainWindow()) {
        auto *early = new EarlyPaint(window, &clock);
        window->installEventFilter(early);
    }
    return app.exec();
}

// The floor: the least a Qt Widgets window costs here.
int floorChild(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    const qint64 appReady = clock.elapsed();
    QLabel window(QStringLiteral("Miravel"));
    window.resize(MiravelApp::defaultWindowSize);
    FirstPaint watcher(&window, &clock, appReady, 0);
    app.installEventFilter(&watcher);
    QTimer::singleShot(20000, &app, [] {
        std::fputs("timeout\n", stdout);
        std::_Exit(2);
    });
    window.show();
    return app.exec();
}

struct Run {
    qint64 milliseconds = 0;
    long long peakKiB = 0;
};

// One start of this program in the given role; nullopt when it showed no window.
std::optional<Run> startOnce(const QString &role, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(QCoreApplication::applicationFilePath(), {role});
    QByteArray output;
    while (!output.contains('\n') && process.waitForReadyRead(30000))
        output += process.readAllStandardOutput();
    const qint64 elapsed = clock.elapsed();
    process.waitForFinished(30000);
    if (!output.startsWith("shown")) {
        std::fprintf(stderr, "%s: no window (%s)\n", qPrintable(role), output.trimmed().constData());
        return std::nullopt;
    }
    const QByteArray line = output.trimmed();
    const qsizetype at = line.indexOf("peakKiB=");
    std::printf("%s: %lld ms (inside main: %s)\n", qPrintable(role), static_cast<long long>(elapsed), line.mid(6).constData());
    return Run{elapsed, at < 0 ? 0 : line.mid(at + 8).toLongLong()};
}

template <typename T>
T median(QList<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int parent(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Fresh preferences for every run, so nothing the user stored changes the start.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));

    QList<qint64> appTimes, floorTimes;
    QList<long long> appPeaks, floorPeaks;
    for (int i = 0; i < runs; ++i) {
        // Alternating, so both see the same machine load and the same warm caches.
        const std::optional<Run> floor = startOnce(QStringLiteral("--floor"), environment);
        const std::optional<Run> application = startOnce(QStringLiteral("--child"), environment);
        if (!floor || !application)
            return 1;
        floorTimes << floor->milliseconds;
        floorPeaks << floor->peakKiB;
        appTimes << application->milliseconds;
        appPeaks << application->peakKiB;
    }
    const double appTime = median(appTimes);
    const double floorTime = median(floorTimes);
    const double appPeak = median(appPeaks) / 1024.0;
    const double floorPeak = median(floorPeaks) / 1024.0;
    std::printf("medians of %d runs, first paint: application %.0f ms, one-label window %.0f ms, ratio %.2f\n",
                runs, appTime, floorTime, floorTime > 0 ? appTime / floorTime : 0.0);
    std::printf("medians of %d runs, peak resident memory: application %.1f MiB, one-label window %.1f MiB, "
                "ratio %.2f\n",
                runs, appPeak, floorPeak, floorPeak > 0 ? appPeak / floorPeak : 0.0);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--floor") == 0)
        return floorChild(argc, argv);
    return parent(argc, argv);
}

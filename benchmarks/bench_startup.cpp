// Start-up of the application against a floor: from process start to the first paint of the main
// window, and the peak resident memory by then. Run without arguments: starts several times under
// the offscreen platform (or the one QT_QPA_PLATFORM names, as "xcb" under Xvfb) with fresh
// preferences, alternating the application (itself with --child: the composition of the
// application's main(), every area's pages included, which reports "shown" at the first paint and
// exits) with startup_floor, a program of one Qt Widgets window holding the sign-in screen's texts
// in labels that links Qt Widgets only, and prints both medians and their ratios.
#include "StartupProbe.h"

#include "app/AreaPages.h"
#include "ui/shell/ApplicationSetup.h"
#include "ui/shell/MiravelApp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

constexpr int runs = 9;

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
    const std::unique_ptr<QApplication> application = ApplicationSetup::create(argc, argv);
    QApplication &app = *application;
    const qint64 appReady = clock.elapsed();
    MiravelApp::Options options;
    options.pages = areaPages();
    MiravelApp miravel(AppStore::standardDependencies(), std::move(options));
    std::unique_ptr<StartupProbe::FirstPaint> watcher;
    QObject::connect(&miravel, &MiravelApp::shown, &app, [&] {
        watcher = std::make_unique<StartupProbe::FirstPaint>(miravel.mainWindow(), &clock, appReady, clock.elapsed());
        app.installEventFilter(watcher.get());
    });
    StartupProbe::giveUpAfter(&app, 20000);
    miravel.start();
    // The window itself is up before the session is read; its first paint is reported too.
    if (QWidget *window = miravel.mainWindow()) {
        auto *early = new EarlyPaint(window, &clock);
        window->installEventFilter(early);
    }
    return app.exec();
}

struct Run {
    qint64 milliseconds = 0;
    long long peakKiB = 0;
};

// One start of this program in the given role; nullopt when it showed no window.
std::optional<Run> startOnce(const QString &program, const QString &role, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {role});
    QByteArray output;
    while (!output.contains('\n') && process.waitForReadyRead(30000))
        output += process.readAllStandardOutput();
    const qint64 elapsed = clock.elapsed();
    process.waitForFinished(30000);
    if (!output.startsWith("shown")) {
        std::fprintf(stderr, "%s: no window (%s)\n", qPrintable(program), output.trimmed().constData());
        return std::nullopt;
    }
    const QByteArray line = output.trimmed();
    const qsizetype at = line.indexOf("peakKiB=");
    std::printf("%s: %lld ms (inside main: %s)\n", qPrintable(QFileInfo(program).fileName()),
                static_cast<long long>(elapsed), line.mid(6).constData());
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
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Fresh preferences for every run, so nothing the user stored changes the start.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));

    const QString floorProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/startup_floor");
    const QString windowSize = QStringLiteral("%1x%2").arg(MiravelApp::defaultWindowSize.width())
                                   .arg(MiravelApp::defaultWindowSize.height());
    QList<qint64> appTimes, floorTimes;
    QList<long long> appPeaks, floorPeaks;
    for (int i = 0; i < runs; ++i) {
        // Alternating, so both see the same machine load and the same warm caches.
        const std::optional<Run> floor = startOnce(floorProgram, windowSize, environment);
        const std::optional<Run> application =
            startOnce(QCoreApplication::applicationFilePath(), QStringLiteral("--child"), environment);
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
    return parent(argc, argv);
}

// Start-up time of the application: from process start to the first paint of the main window.
// Run without arguments: starts itself several times under the offscreen platform with fresh
// preferences and prints each run and the median. With --child it is one such start: the same
// composition root as the application, which reports "shown" at the first paint and exits.
#include "ui/shell/MiravelApp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int runs = 9;

// Reports the first paint of a widget of the main window, then leaves at once: tearing down is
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
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window) {
            // Phases inside the process, from the start of main().
            std::printf("shown application=%lld shown=%lld painted=%lld\n", static_cast<long long>(m_appReady),
                        static_cast<long long>(m_shown), static_cast<long long>(m_clock->elapsed()));
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }

private:
    QWidget *m_window;
    const QElapsedTimer *m_clock;
    qint64 m_appReady;
    qint64 m_shown;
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
    return app.exec();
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

    QList<qint64> times;
    for (int i = 0; i < runs; ++i) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        QByteArray output;
        while (!output.contains('\n') && process.waitForReadyRead(30000))
            output += process.readAllStandardOutput();
        const qint64 elapsed = clock.elapsed();
        process.waitForFinished(30000);
        if (!output.startsWith("shown")) {
            std::fprintf(stderr, "run %d: no window (%s)\n", i + 1, output.trimmed().constData());
            return 1;
        }
        std::printf("run %d: %lld ms (inside main: %s)\n", i + 1, static_cast<long long>(elapsed),
                    output.trimmed().mid(6).constData());
        times.append(elapsed);
    }
    std::sort(times.begin(), times.end());
    std::printf("start-up to first paint, median of %d runs: %lld ms (min %lld, max %lld)\n", runs,
                static_cast<long long>(times[runs / 2]), static_cast<long long>(times.first()),
                static_cast<long long>(times.last()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv);
    return parent(argc, argv);
}

// Smoothness of a long media grid: 3,000 tiles (thumbnail, title, badge) whose pictures are
// 1600 x 900 JPEGs served by the loopback fake service, scrolled from top to bottom and back at a
// steady pace. A 16 ms timer measures how late the event loop answers; the figures are its
// longest and 99th-percentile lateness, the time to the first tiles and to the first screen of
// pictures, and the growth of the peak resident memory.
//
// Run without arguments it runs, each in a process of its own, the lazy grid with the image
// loader and, for comparison, one widget per tile in an AdaptiveGrid with a loader that decodes
// every picture at full size on the interface thread. Options: --tiles N, --pace PX_PER_S,
// --only lazy|adaptive, --grab FILE (a picture of the first screen of each run). In the
// environment, BENCH_GRID_TRACE=1 prints the memory and the turns late or busy by more than 30 ms
// as the run goes (BENCH_GRID_TRACE=N: by more than N ms), and BENCH_GRID_CACHE_MB sets the image
// loader's budget.
#include "support/FakeService.h"
#include "support/TestEnvironment.h"

#include "ui/kit/controls/AdaptiveGrid.h"
#include "ui/kit/controls/ElidedLabel.h"
#include "ui/kit/controls/LazyGrid.h"
#include "ui/kit/controls/PageScroll.h"
#include "ui/kit/controls/StatusBadge.h"
#include "ui/kit/controls/Thumbnail.h"
#include "ui/kit/media/RemoteImageLoader.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/theme/Theme.h"

#include <QApplication>
#include <QBuffer>
#include <QCache>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <sys/prctl.h>

namespace {

constexpr int period = 16;              // the measuring timer, ms
constexpr qint64 memoryGuardKB = 2LL * 1024 * 1024; // a run past this growth stops early
constexpr int variants = 12;             // distinct pictures served; every address is its own

struct Options {
    int tiles = 3000;
    int pace = 4000; // pixels per second
    QString only;
    QString grab; // a picture of the first screen, for looking at
};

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

// CPU time the calling thread has used, in microseconds: set against the wall clock it tells our
// own work from waiting for a core on a busy machine.
qint64 threadCpuMicros()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// A photograph-like picture: smooth shading with fine noise, so it compresses like one.
QByteArray picture(int seed)
{
    QImage image(1600, 900, QImage::Format_RGB32);
    QRandomGenerator random(quint32(seed + 1));
    const int hue = (seed * 37) % 360;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QColor base = QColor::fromHsv((hue + x / 12) % 360, 120 + (y % 90), 90 + (x + y) % 140);
            const int noise = int(random.bounded(24)) - 12;
            line[x] = qRgb(qBound(0, base.red() + noise, 255), qBound(0, base.green() + noise, 255),
                           qBound(0, base.blue() + noise, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// The fake service in a process of its own, so that neither its work nor its memory is counted
// as the interface's. It prints its port and the certificate to trust, then serves until the
// benchmark ends.
int serve(int argc, char **argv)
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    QCoreApplication app(argc, argv);
    QList<QByteArray> pictures;
    for (int i = 0; i < variants; ++i)
        pictures << picture(i);
    FakeService service;
    service.onAny([pictures](const RecordedRequest &request) {
        const int n = request.path.section(u'/', -1).section(u'.', 0, 0).toInt();
        return FakeReply::raw(pictures.at(n % pictures.size()), 200, "image/jpeg");
    });
    std::printf("port=%d\n%s", int(service.port()), FakeService::certificate().toPem().constData());
    std::printf("end\n");
    std::fflush(stdout);
    return app.exec();
}

class RemoteService final {
public:
    RemoteService()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve")});
        QByteArray output;
        while (!output.contains("end\n") && m_process.waitForReadyRead(60000))
            output += m_process.readAllStandardOutput();
        const int eq = output.indexOf('=');
        const int eol = output.indexOf('\n');
        m_port = output.mid(eq + 1, eol - eq - 1).toInt();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(QSslCertificate::fromData(output.mid(eol + 1), QSsl::Pem));
        QSslConfiguration::setDefaultConfiguration(configuration);
        if (m_port <= 0)
            qFatal("bench_grid: the service did not start");
    }
    QString url(int n) const { return QStringLiteral("https://127.0.0.1:%1/media/%2.jpg").arg(m_port).arg(n); }

private:
    QProcess m_process;
    int m_port = 0;
};

// The loader as it was: every picture decoded at full size on the interface thread.
class FullSizeLoader final : public QObject, public ImageLoader {
public:
    FullSizeLoader() : m_cache(96 * 1024) {} // the budget it had

    void load(const QString &address, QObject *receiver, Callback done) override
    {
        if (const QImage *image = m_cache.object(address)) {
            done(*image);
            return;
        }
        m_waiting[address].append({QPointer<QObject>(receiver), std::move(done)});
        if (m_waiting[address].size() > 1)
            return;
        QNetworkReply *reply = m_network.get(QNetworkRequest(QUrl(address)));
        connect(reply, &QNetworkReply::finished, this, [this, address, reply] {
            reply->deleteLater();
            QBuffer buffer;
            buffer.setData(reply->readAll());
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            reader.setAutoTransform(true);
            const QImage image = reader.read();
            if (!image.isNull())
                m_cache.insert(address, new QImage(image), int(qMax<qint64>(1, image.sizeInBytes() / 1024)));
            for (const auto &[guard, done] : m_waiting.take(address)) {
                if (guard)
                    done(image);
            }
        });
    }

private:
    QNetworkAccessManager m_network;
    QHash<QString, QList<std::pair<QPointer<QObject>, Callback>>> m_waiting;
    QCache<QString, QImage> m_cache;
};

class Light final : public ColorSchemeDetector {
public:
    std::optional<bool> prefersDark() const override { return false; }
};

// A media tile: picture, title and status.
class Tile final : public QWidget {
public:
    Tile(ImageLoader *loader, QWidget *parent) : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        m_thumbnail = new Thumbnail(loader, {}, 16.0 / 9, false, Thumbnail::ContentMode::fill, this);
        m_title = new ElidedLabel({}, 2, this);
        m_badge = new StatusBadge({}, this);
        layout->addWidget(m_thumbnail);
        layout->addWidget(m_title);
        layout->addWidget(m_badge, 0, Qt::AlignLeft);
    }
    void bind(const JSON &item)
    {
        m_thumbnail->setUrl(item.text(u"cover"));
        m_title->setText(item.text(u"title"));
        m_badge->setValue(item.text(u"status"));
    }
    Thumbnail *thumbnail() const { return m_thumbnail; }

private:
    Thumbnail *m_thumbnail;
    ElidedLabel *m_title;
    StatusBadge *m_badge;
};

QList<JSON> tileItems(const RemoteService &service, int count)
{
    static const char *statuses[] = {"completed", "processing", "failed", "pending"};
    QList<JSON> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        items << JSON::object({{"id", JSON(QStringLiteral("a%1").arg(i))},
                               {"title", JSON(QStringLiteral("第 %1 个作品：雨夜里的便利店").arg(i + 1))},
                               {"status", JSON(statuses[i % 4])},
                               {"cover", JSON(service.url(i))}});
    }
    return items;
}

double percentile(QList<qint64> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype at = qMin<qsizetype>(values.size() - 1, qsizetype(p * double(values.size())));
    return double(values.at(at));
}

int child(int argc, char **argv, const Options &options, bool lazy)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    Theme theme(std::make_unique<Light>());
    theme.apply(Appearance::light);

    RemoteService service;
    const QList<JSON> items = tileItems(service, options.tiles);

    std::unique_ptr<ImageLoader> loader;
    if (lazy)
        loader = std::make_unique<RemoteImageLoader>(
            qEnvironmentVariableIsSet("BENCH_GRID_CACHE_MB") ? qEnvironmentVariableIntValue("BENCH_GRID_CACHE_MB") * 1024LL * 1024
                                                             : RemoteImageLoader::defaultBudgetBytes);
    else
        loader = std::make_unique<FullSizeLoader>();

    // Warm up the network stack and TLS with one picture nobody shows.
    {
        bool warmed = false;
        QObject receiver;
        loader->load(service.url(variants * 1000), &receiver, [&warmed](const QImage &) { warmed = true; });
        QElapsedTimer wait;
        wait.start();
        while (!warmed && wait.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // The application has shown text and styled widgets before any grid: fonts and style are
    // loaded once, outside the run.
    {
        Tile sample(loader.get(), nullptr);
        sample.bind(items.first());
        sample.resize(224, 200);
        sample.grab();
    }

    // The scrolling body the pages hold their grids in, in a window that paints its background, as
    // the application's does. The body alone is transparent: nothing would paint the window before
    // the grid, and the grid's first frames would pay for touching the window's memory first.
    QWidget window;
    window.setAutoFillBackground(true);
    auto *windowLayout = new QVBoxLayout(&window);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    PageScroll area;
    windowLayout->addWidget(&area);
    window.resize(1200, 800);
    window.show();
    // The window is on screen and painted before a page fills it.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    resetPeak();
    const qint64 rssBefore = statusKB("VmRSS");
    QElapsedTimer clock;
    clock.start();
    QList<qint64> lateness;
    QList<qint64> scrollLateness;
    qint64 firstTiles = -1;
    qint64 firstPictures = -1;
    qint64 scrollStart = -1;
    qint64 last = 0;
    qint64 lastCpu = 0;
    QList<qint64> busy; // interface-thread CPU time per timer interval, ms
    const int traceValue = qEnvironmentVariableIntValue("BENCH_GRID_TRACE");
    const int traceAbove = qEnvironmentVariableIsSet("BENCH_GRID_TRACE") ? (traceValue > 1 ? traceValue : 30) : 0;
    QList<qint64> steps; // interface-thread CPU time of each scroll step, ms
    bool down = true;
    bool stoppedEarly = false;
    int loadedAtEnd = 0;
    LazyGrid *grid = nullptr;
    QList<Tile *> allTiles;

    // Tiles are direct children of the scrolled widget: compare their places with the view's.
    auto shownTiles = [&]() {
        QList<Tile *> shown;
        QWidget *content = area.widget();
        if (!content)
            return shown;
        const QRect view(-content->pos(), area.viewport()->size());
        const QList<Tile *> candidates = grid ? content->findChildren<Tile *>(Qt::FindDirectChildrenOnly) : allTiles;
        for (Tile *tile : candidates) {
            if (tile->isVisible() && tile->geometry().intersects(view))
                shown << tile;
        }
        return shown;
    };

    // The grid gets its items on the first turn of the measured loop, so building it is measured.
    QTimer::singleShot(0, &app, [&] {
        if (lazy) {
            grid = new LazyGrid(
                200, 12, [&loader](QWidget *parent) { return new Tile(loader.get(), parent); },
                [](QWidget *tile, const JSON &item) { static_cast<Tile *>(tile)->bind(item); });
            grid->setContentsMargins(16, 8, 16, 8);
            grid->setItems(items);
            area.setWidget(grid);
        } else {
            auto *host = new QWidget;
            auto *layout = new AdaptiveGrid(200, 12, host);
            layout->setContentsMargins(16, 8, 16, 8);
            for (const JSON &item : items) {
                auto *tile = new Tile(loader.get(), host);
                tile->bind(item);
                layout->addWidget(tile);
                allTiles << tile;
            }
            area.setWidget(host);
        }
    });

    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(period);
    QObject::connect(&ticker, &QTimer::timeout, &app, [&] {
        const qint64 now = clock.elapsed();
        const qint64 late = qMax<qint64>(0, now - last - period);
        last = now;
        lateness << late;
        const qint64 cpu = threadCpuMicros();
        busy << (cpu - lastCpu + 500) / 1000;
        if (qEnvironmentVariableIsSet("BENCH_GRID_TRACE") && lateness.size() % 125 == 0)
            std::fprintf(stderr, "t=%lld rss_growth_mb=%lld\n", static_cast<long long>(now),
                         static_cast<long long>((statusKB("VmRSS") - rssBefore) / 1024));
        if (traceAbove > 0 && (busy.last() > traceAbove || late > traceAbove))
            std::fprintf(stderr, "t=%lld late=%lld busy=%lld scrolling=%d\n", static_cast<long long>(now),
                         static_cast<long long>(late), static_cast<long long>(busy.last()), scrollStart >= 0);
        lastCpu = cpu;
        if (scrollStart >= 0)
            scrollLateness << late;
        if (lateness.size() % 8 == 0 && statusKB("VmRSS") - rssBefore > memoryGuardKB) {
            stoppedEarly = true;
            app.quit();
            return;
        }
        if (firstTiles < 0 && !shownTiles().isEmpty())
            firstTiles = now; // set on the turn after they were laid out and painted
        if (firstTiles >= 0 && firstPictures < 0) {
            const QList<Tile *> shown = shownTiles();
            const bool all = !shown.isEmpty() && std::all_of(shown.cbegin(), shown.cend(), [](Tile *tile) {
                return tile->thumbnail()->state() == Thumbnail::State::loaded;
            });
            if (all || now - firstTiles > 20000) {
                firstPictures = all ? now : -1;
                if (!options.grab.isEmpty()) {
                    area.grab().save(options.grab);
                    last = clock.elapsed(); // saving the picture is not the grid's time
                }
                scrollStart = clock.elapsed();
            }
        }
        if (scrollStart < 0)
            return;
        QScrollBar *bar = area.verticalScrollBar();
        const qint64 distance = (now - scrollStart) * options.pace / 1000;
        // The grid places its tiles for the new position inside setValue: its own share of a tick.
        const qint64 stepStart = threadCpuMicros();
        const auto stepDone = qScopeGuard([&] { steps << (threadCpuMicros() - stepStart + 500) / 1000; });
        if (down) {
            bar->setValue(int(qMin<qint64>(distance, bar->maximum())));
            if (bar->value() >= bar->maximum()) {
                down = false;
                scrollStart = now; // the way back starts from the bottom
            }
        } else {
            const int value = int(qMax<qint64>(0, bar->maximum() - distance));
            bar->setValue(value);
            if (value == 0) {
                const QList<Tile *> shown = shownTiles();
                loadedAtEnd = int(std::count_if(shown.cbegin(), shown.cend(), [](Tile *tile) {
                    return tile->thumbnail()->state() == Thumbnail::State::loaded;
                }));
                app.quit();
            }
        }
    });
    QTimer::singleShot(10 * 60 * 1000, &app, [&] {
        stoppedEarly = true;
        app.quit();
    });
    last = clock.elapsed();
    lastCpu = threadCpuMicros();
    ticker.start();
    app.exec();
    const qint64 total = clock.elapsed();
    const qint64 peakGrowthKB = statusKB("VmHWM") - rssBefore;

    std::printf("mode=%s tiles=%d pace=%d\n", lazy ? "lazy" : "adaptive", options.tiles, options.pace);
    const auto longest = std::max_element(lateness.cbegin(), lateness.cend());
    std::printf("longest_gap_ms=%lld\n", static_cast<long long>(lateness.isEmpty() ? 0 : *longest));
    // What the interface thread itself did in that interval: a long gap with little CPU of ours
    // is the machine's load, one with much is our own work.
    std::printf("longest_gap_cpu_ms=%lld\n",
                static_cast<long long>(lateness.isEmpty() ? 0 : busy.value(longest - lateness.cbegin())));
    std::printf("p99_gap_ms=%.0f\n", percentile(lateness, 0.99));
    std::printf("scroll_longest_gap_ms=%lld\n", static_cast<long long>(scrollLateness.isEmpty() ? 0 : *std::max_element(scrollLateness.cbegin(), scrollLateness.cend())));
    std::printf("scroll_p99_gap_ms=%.0f\n", percentile(scrollLateness, 0.99));
    std::printf("longest_busy_ms=%lld\n", static_cast<long long>(busy.isEmpty() ? 0 : *std::max_element(busy.cbegin(), busy.cend())));
    std::printf("p99_busy_ms=%.0f\n", percentile(busy, 0.99));
    // How often the goal was missed tells a rare spike from a steady cost.
    std::printf("busy_over_8_ms=%lld\n", static_cast<long long>(std::count_if(busy.cbegin(), busy.cend(),
                                                                              [](qint64 ms) { return ms > 8; })));
    std::printf("longest_step_ms=%lld\n", static_cast<long long>(steps.isEmpty() ? 0 : *std::max_element(steps.cbegin(), steps.cend())));
    std::printf("first_tiles_ms=%lld\n", static_cast<long long>(firstTiles));
    std::printf("first_pictures_ms=%lld\n", static_cast<long long>(firstPictures));
    std::printf("peak_rss_growth_mb=%.1f\n", double(peakGrowthKB) / 1024.0);
    std::printf("ticks=%lld total_ms=%lld pictures_in_view_at_end=%d stopped_early=%d\n",
                static_cast<long long>(lateness.size()), static_cast<long long>(total), loadedAtEnd,
                stoppedEarly ? 1 : 0);
    std::fflush(stdout);
    std::_Exit(0); // tearing down thousands of widgets is not part of the run
}

QMap<QString, QString> figures(const QByteArray &output)
{
    QMap<QString, QString> result;
    for (const QByteArray &line : output.split('\n')) {
        for (const QByteArray &pair : line.split(' ')) {
            const int eq = pair.indexOf('=');
            if (eq > 0)
                result.insert(QString::fromUtf8(pair.left(eq)), QString::fromUtf8(pair.mid(eq + 1)));
        }
    }
    return result;
}

int parent(int argc, char **argv, const Options &options)
{
    QCoreApplication app(argc, argv);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QStringList modes{QStringLiteral("lazy"), QStringLiteral("adaptive")};
    if (!options.only.isEmpty())
        modes = {options.only};
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("bench_grid: %d tiles, 1600x900 JPEGs, scrolled at %d px/s down and back; timer %d ms; "
                "%d hardware threads; load average %.1f\n",
                options.tiles, options.pace, period, QThread::idealThreadCount(), load[0]);
    for (const QString &mode : modes) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--child"), mode, QStringLiteral("--tiles"), QString::number(options.tiles),
                       QStringLiteral("--pace"), QString::number(options.pace), QStringLiteral("--grab"),
                       options.grab.isEmpty() ? QString() : options.grab + u'-' + mode + QStringLiteral(".png")});
        process.waitForFinished(15 * 60 * 1000);
        const QMap<QString, QString> f = figures(process.readAllStandardOutput());
        if (f.isEmpty()) {
            std::printf("%s: no figures (exit %d)\n", qPrintable(mode), process.exitCode());
            continue;
        }
        const QString title = mode == u"lazy" ? QStringLiteral("LazyGrid + RemoteImageLoader (decode off thread, at size)")
                                              : QStringLiteral("AdaptiveGrid + full-size decode on the interface thread");
        std::printf("\n%s%s\n", qPrintable(title), f.value(QStringLiteral("stopped_early")) == u"1"
                                                       ? " -- STOPPED EARLY (memory guard or time limit)" : "");
        std::printf("  longest gap:          %s ms (goal <= 16), its tick's CPU %s ms   while scrolling: %s ms\n",
                    qPrintable(f.value(QStringLiteral("longest_gap_ms"))),
                    qPrintable(f.value(QStringLiteral("longest_gap_cpu_ms"))),
                    qPrintable(f.value(QStringLiteral("scroll_longest_gap_ms"))));
        std::printf("  99th percentile gap:  %s ms (goal <= 8)    while scrolling: %s ms\n",
                    qPrintable(f.value(QStringLiteral("p99_gap_ms"))),
                    qPrintable(f.value(QStringLiteral("scroll_p99_gap_ms"))));
        std::printf("  worst tick's interface-thread CPU: %s ms (goal <= 8); 99th percentile %s ms (per %d ms tick); "
                    "ticks over 8 ms: %s\n",
                    qPrintable(f.value(QStringLiteral("longest_busy_ms"))),
                    qPrintable(f.value(QStringLiteral("p99_busy_ms"))), period,
                    qPrintable(f.value(QStringLiteral("busy_over_8_ms"))));
        std::printf("  longest scroll step (the grid placing its tiles): %s ms of interface-thread CPU\n",
                    qPrintable(f.value(QStringLiteral("longest_step_ms"))));
        std::printf("  first tiles shown:    %s ms; first screen of pictures: %s ms\n",
                    qPrintable(f.value(QStringLiteral("first_tiles_ms"))),
                    qPrintable(f.value(QStringLiteral("first_pictures_ms"))));
        std::printf("  peak RSS growth:      %s MB (goal <= 150)\n",
                    qPrintable(f.value(QStringLiteral("peak_rss_growth_mb"))));
        std::printf("  run: %s ticks in %s ms; pictures in view at the end: %s\n",
                    qPrintable(f.value(QStringLiteral("ticks"))), qPrintable(f.value(QStringLiteral("total_ms"))),
                    qPrintable(f.value(QStringLiteral("pictures_in_view_at_end"))));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    bool isChild = false;
    QString mode;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        const QByteArray next = i + 1 < argc ? QByteArray(argv[i + 1]) : QByteArray();
        if (arg == "--child") {
            isChild = true;
            mode = QString::fromUtf8(next);
            ++i;
        } else if (arg == "--tiles") {
            options.tiles = qMax(1, next.toInt());
            ++i;
        } else if (arg == "--pace") {
            options.pace = qMax(1, next.toInt());
            ++i;
        } else if (arg == "--grab") {
            options.grab = QString::fromUtf8(next);
            ++i;
        } else if (arg == "--only") {
            options.only = QString::fromUtf8(next);
            ++i;
        }
    }
    if (argc > 1 && qstrcmp(argv[1], "--serve") == 0)
        return serve(argc, argv);
    if (isChild)
        return child(argc, argv, options, mode == u"lazy");
    return parent(argc, argv, options);
}

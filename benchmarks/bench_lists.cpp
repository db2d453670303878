// Cost of the list paths that run on the interface thread for every load or poll, at 1k, 10k and
// 20k items: the record ids of an agent run, the material library's polling decision and receipt
// reconciliation (with nothing to change, and with one receipt to store), keyed rows applied with
// an equal list and with older rows arriving, and the creation screen's turns when older turns
// arrive. Beside the record ids and the library, a reference row walks every value of the same
// answer once: what the machine's memory alone does to linear work. Each figure is the median of several runs, in milliseconds of the interface thread's
// CPU time (wall time beside it); the last column is the 20k figure over the 10k one, which stays
// near 2 for work that grows with n log n.
//
// The speed of a virtual machine drifts by as much as twice over a few seconds, so the sizes are
// measured in rounds: each round measures every size of a path in turn, each figure is the median
// over the rounds, and the ratio is the median of the rounds' own ratios (sizes measured moments
// apart, not a minute apart).
//
// Options: --sizes 1000,10000,20000 --runs 5 --rounds 3 --only <path name part>.
#include "support/RunSync.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"
#include "support/TestPageContext.h"

#include "core/rules/Inspiration.h"
#include "store/AppStore.h"
#include "store/InspirationStore.h"
#include "ui/inspiration/InspirationView.h"
#include "ui/kit/page/KeyedRows.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/theme/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>

namespace {

struct Figure {
    double cpu = 0;  // ms
    double wall = 0; // ms
};

struct Options {
    QList<int> sizes{1000, 10000, 20000};
    int runs = 5;
    int rounds = 3;
    QString only;
};

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

Figure median(const QList<Figure> &figures)
{
    QList<double> cpu;
    QList<double> wall;
    for (const Figure &figure : figures) {
        cpu << figure.cpu;
        wall << figure.wall;
    }
    return {median(cpu), median(wall)};
}

// Runs `prepare` (not measured) and then `work` (measured) `runs` times; the medians.
Figure measure(int runs, const std::function<void(int run)> &prepare, const std::function<void()> &work)
{
    QList<double> cpu;
    QList<double> wall;
    for (int run = 0; run < runs; ++run) {
        if (prepare)
            prepare(run);
        QElapsedTimer clock;
        const double cpuStart = threadCpuMs();
        clock.start();
        work();
        wall << double(clock.nsecsElapsed()) / 1e6;
        cpu << threadCpuMs() - cpuStart;
    }
    return {median(cpu), median(wall)};
}

class Light final : public ColorSchemeDetector {
public:
    std::optional<bool> prefersDark() const override { return false; }
};

// ---- the record ids of an agent run: every event names its record and an earlier one again.

QByteArray agentRunAnswer(int n)
{
    QList<JSON> events;
    events.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QString id = QStringLiteral("r%1").arg(i);
        events << JSON::object({{"payload", JSON::object({{"recordId", id},
                                                          {"recordIds", JSON::array({id, QStringLiteral("r%1").arg(i / 2)})}})}});
    }
    return JSON::object({{"finalOutput", JSON::object({{"recordIds", JSON::array({"r0", "r1"})}})}, {"events", JSON::list(events)}})
        .serialized();
}

Figure recordIDs(int n, int runs)
{
    const QByteArray answer = agentRunAnswer(n);
    // A running agent's run is fetched anew on every poll: its record ids are read from the answer
    // just parsed.
    JSON run;
    qsizetype found = 0;
    const Figure figure =
        measure(runs, [&](int) { run = JSON::parse(answer); }, [&] { found = Inspiration::artifactRecordIDs(run).size(); });
    if (found != n)
        qFatal("bench_lists: %lld record ids instead of %d", static_cast<long long>(found), n);
    return figure;
}

// ---- the least a path can cost: one walk over every value of the same answer, just parsed. Its
// ratio is what this machine's memory alone does to linear work between 10k and 20k items.

qsizetype walk(const JSON &value)
{
    qsizetype touched = 1;
    if (value.isObject()) {
        for (const JSON::Member &member : value.objectValue())
            touched += member.first.size() + walk(member.second);
    } else if (value.isArray()) {
        for (const JSON &element : value.arrayValue())
            touched += walk(element);
    } else if (value.isString()) {
        touched += value.stringValue().size();
    }
    return touched;
}

Figure walking(const QByteArray &answer, int runs)
{
    JSON parsed;
    qsizetype touched = 0;
    const Figure figure = measure(runs, [&](int) { parsed = JSON::parse(answer); }, [&] { touched = walk(parsed); });
    if (touched < answer.size() / 8)
        qFatal("bench_lists: the walk missed values");
    return figure;
}

Figure walkingAgentRun(int n, int runs)
{
    return walking(agentRunAnswer(n), runs);
}

// ---- the material library: n materials, each with the receipt of its generation.

const QString generate = QStringLiteral("workspace/materials/generate");

QString receiptKey(int i)
{
    return QStringLiteral("operation::p1:e1:m%1:").arg(i) + generate;
}

JSON material(int i)
{
    return JSON::object({{"id", QStringLiteral("m%1").arg(i)}, {"name", QStringLiteral("角色 %1").arg(i)}, {"type", "roles"}});
}

// The store restored with n receipts of an earlier run.
std::unique_ptr<StoreFixture> storeWithReceipts(int n)
{
    return std::make_unique<StoreFixture>(QString(), [n](QSettings &settings) {
        QList<JSON::Member> receipts;
        receipts.reserve(n);
        for (int i = 0; i < n; ++i)
            receipts.append({receiptKey(i), JSON::object({{"label", "素材图片生成"}, {"status", "completed"}, {"submittedAt", i}})});
        settings.setValue(QStringLiteral("operations"), JSON::object(receipts).serialized());
    });
}

JSON libraryPage(int n)
{
    QList<JSON> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i)
        rows << material(i);
    return JSON::object({{"list", JSON::list(rows)}, {"pagination", JSON::object({{"total", n}})}});
}

Figure walkingLibrary(int n, int runs)
{
    return walking(libraryPage(n).serialized(), runs);
}

const Route library(Screen::materials, QStringLiteral("p1"), QStringLiteral("e1"));

Figure pollingUnchanged(int n, int runs)
{
    auto fixture = storeWithReceipts(n);
    AppStore &store = fixture->store();
    const QByteArray answer = libraryPage(n).serialized();
    JSON page;
    bool polls = true;
    // Each poll reads the page anew from the service's answer, equal to the last one.
    const Figure figure = measure(runs, [&](int) { page = JSON::parse(answer); }, [&] {
        store.reconcileTasks(library, page, store.startRead());
        polls = store.needsPolling(library, page);
    });
    if (polls || store.receipts().size() != n)
        qFatal("bench_lists: the library should neither poll nor change receipts");
    return figure;
}

// One material of the page has a running version its receipt does not know yet: one receipt
// is stored, and the newest ones are persisted.
Figure pollingOneChange(int n, int runs)
{
    auto fixture = storeWithReceipts(n);
    AppStore &store = fixture->store();
    JSON page = libraryPage(n);
    const Figure figure = measure(
        runs,
        [&](int run) {
            QList<JSON> rows = page.rows(u"list");
            JSON row = rows.at(run);
            row.set(QStringLiteral("versions"),
                    JSON::array({JSON::object({{"id", QStringLiteral("v%1").arg(run)}, {"status", "processing"}, {"progress", 10}})}));
            rows[run] = row;
            page.set(QStringLiteral("list"), JSON::list(rows));
        },
        [&] {
            store.needsPolling(library, page);
            store.reconcileTasks(library, page, store.startRead());
        });
    if (store.receipts().value(receiptKey(0)).text(u"status") != u"processing")
        qFatal("bench_lists: the changed receipt was not stored");
    return figure;
}

// ---- keyed rows: n labels in a column.

struct Column {
    QWidget host;
    QVBoxLayout *layout = new QVBoxLayout(&host);
    KeyedRows rows{layout, nullptr, [this](const JSON &item) { return new QLabel(item.text(u"name"), &host); },
                   [](QWidget *row, const JSON &item) { static_cast<QLabel *>(row)->setText(item.text(u"name")); }};
};

QList<JSON> rowItems(int from, int to)
{
    QList<JSON> items;
    items.reserve(to - from);
    for (int i = from; i < to; ++i)
        items << JSON::object({{"id", QStringLiteral("k%1").arg(i)}, {"name", QStringLiteral("第 %1 集").arg(i)}});
    return items;
}

// Between two answers the application's event loop runs and handles what new rows posted
// (their polish and layout requests); left waiting, those events make every later widget
// operation that searches the queue slower than the application ever sees it.
void settle(int = 0)
{
    QCoreApplication::sendPostedEvents();
}

// A poll brings its rows anew from the service's answer: equal to the rows held, never the
// same values.
QList<JSON> reparsed(const QList<JSON> &items)
{
    return JSON::parse(JSON::list(items).serialized()).arrayValue();
}

Figure keyedUnchanged(int n, int runs)
{
    Column column;
    const QList<JSON> items = rowItems(0, n);
    column.rows.apply(items);
    settle();
    QList<JSON> answer;
    return measure(
        runs,
        [&](int) {
            settle();
            answer = reparsed(items);
        },
        [&] { column.rows.apply(answer); });
}

// Twenty older rows arrive at the top.
Figure keyedPrepended(int n, int runs)
{
    Column column;
    QList<JSON> items = rowItems(0, n);
    column.rows.apply(items);
    QList<JSON> answer;
    const Figure figure = measure(
        runs,
        [&](int run) {
            settle();
            items = rowItems(-20 * (run + 1), -20 * run) + items;
            answer = reparsed(items);
        },
        [&] { column.rows.apply(answer); });
    if (column.rows.count() != items.size() || column.layout->indexOf(column.rows.rows().first()) != 0)
        qFatal("bench_lists: keyed rows out of order");
    return figure;
}

// ---- the creation screen: n turns listed, twenty older ones arrive.

const QString turnsPath = QStringLiteral("workspace/open-gen/conversations/c1/turns");

JSON recordTurn(int i)
{
    // Older turns get smaller numbers; the text keys sort like the numbers.
    const QString stamp = QStringLiteral("2024-01-01T00:00:00.%1Z").arg(i + 1000000, 8, 10, QLatin1Char('0'));
    const JSON record = JSON::object({{"id", QStringLiteral("g%1").arg(i)}, {"type", "image"}, {"status", "completed"},
                                      {"prompt", "雨夜街角的霓虹"}});
    return JSON::object({{"id", QStringLiteral("t%1").arg(i + 1000000)}, {"kind", "generation"}, {"createdAt", stamp}, {"record", record}});
}

FakeReply turnsPage(int from, int to)
{
    QList<JSON> turns;
    for (int i = from; i < to; ++i)
        turns << recordTurn(i);
    return FakeReply::envelope(JSON::object({{"list", JSON::list(turns)}, {"hasMore", true}, {"nextCursor", "older"}}));
}

Figure turnsPrepended(int n, int runs)
{
    StoreFixture fixture{QStringLiteral("tok")};
    fixture.answerWorkspaceLoads();
    fixture.service().enqueue("GET", QStringLiteral("team/list"),
                              FakeReply::envelope(JSON::object({{"list", JSON::array({JSON::object({{"id", "t1"}})})}})));
    runSync(fixture.store().reloadTeams());
    InspirationStore &state = *fixture.store().inspiration();
    StoreFixture::waitFor([&] { return !state.loading(); }, 60000);

    // The screen's own reaction to the new turns is what is measured: timed from a handler
    // connected before the screen's to one connected after it.
    QList<double> cpu;
    QList<double> wall;
    double cpuStart = 0;
    QElapsedTimer clock;
    bool timing = false;
    QObject::connect(&state, &InspirationStore::turnsChanged, [&] {
        cpuStart = threadCpuMs();
        clock.start();
    });
    TestPageContext pages{&fixture.store()};
    InspirationView view(pages.context());
    view.resize(900, 800);
    view.show();
    QObject::connect(&state, &InspirationStore::turnsChanged, [&] {
        if (!timing)
            return;
        wall << double(clock.nsecsElapsed()) / 1e6;
        cpu << threadCpuMs() - cpuStart;
    });

    fixture.service().on("GET", turnsPath, turnsPage(0, n));
    state.open(QStringLiteral("c1"));
    if (!StoreFixture::waitFor([&] { return !state.loading() && state.turns().size() == n; }, 120000))
        qFatal("bench_lists: the conversation did not open");
    StoreFixture::waitFor([&] { return !view.buildingCards(); }, 5000);
    timing = true;
    for (int run = 0; run < runs; ++run) {
        fixture.service().on("GET", turnsPath, turnsPage(-20 * (run + 1), -20 * run));
        state.more(true);
        if (!StoreFixture::waitFor([&] { return !state.loading(); }, 300000))
            qFatal("bench_lists: older turns did not arrive");
        StoreFixture::waitFor([&] { return !view.buildingCards(); }, 5000);
    }
    if (cpu.size() != runs || state.turns().size() != n + 20 * runs)
        qFatal("bench_lists: %lld turns", static_cast<long long>(state.turns().size()));
    return {median(cpu), median(wall)};
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray arg(argv[i]);
        const QByteArray value(argv[i + 1]);
        if (arg == "--sizes") {
            options.sizes.clear();
            for (const QByteArray &size : value.split(','))
                options.sizes << qMax(1, size.toInt());
        } else if (arg == "--runs") {
            options.runs = qMax(1, value.toInt());
        } else if (arg == "--rounds") {
            options.rounds = qMax(1, value.toInt());
        } else if (arg == "--only") {
            options.only = QString::fromUtf8(value);
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestEnvironment environment;
    // The offscreen platform says this of every window a page opens; the table stays readable.
    static QtMessageHandler standard = nullptr;
    standard = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (!message.contains(u"does not support propagateSizeHints"))
            standard(type, context, message);
    });
    QApplication app(argc, argv);
    Theme theme(std::make_unique<Light>());
    theme.apply(Appearance::light);

    const std::vector<std::pair<const char *, std::function<Figure(int, int)>>> paths{
        {"artifactRecordIDs", recordIDs},
        {"  (reference: walking the run's answer)", walkingAgentRun},
        {"library poll+reconcile, unchanged", pollingUnchanged},
        {"  (reference: walking the library's answer)", walkingLibrary},
        {"library poll+reconcile, one receipt saved", pollingOneChange},
        {"KeyedRows::apply, unchanged", keyedUnchanged},
        {"KeyedRows::apply, 20 older rows", keyedPrepended},
        {"InspirationView turns, 20 older", turnsPrepended},
    };
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("bench_lists: medians of %d rounds of %d runs, interface-thread CPU ms (wall ms); load average %.1f\n",
                options.rounds, options.runs, load[0]);
    std::printf("goals: at 10k <= 16 ms; 20k/10k <= 2.2\n\n");
    std::printf("%-44s", "path");
    for (int size : options.sizes)
        std::printf("%20s", qPrintable(QStringLiteral("n=%1").arg(size)));
    std::printf("%10s\n", "20k/10k");
    for (const auto &[name, run] : paths) {
        if (!options.only.isEmpty() && !QString::fromUtf8(name).contains(options.only))
            continue;
        std::printf("%-44s", name);
        std::fflush(stdout);
        std::map<int, QList<Figure>> figures;
        QList<double> ratios;
        for (int round = 0; round < options.rounds; ++round) {
            std::map<int, Figure> measured;
            for (int size : options.sizes)
                measured[size] = run(size, options.runs);
            for (const auto &[size, figure] : measured)
                figures[size] << figure;
            if (measured.count(10000) && measured.count(20000) && measured[10000].cpu > 0)
                ratios << measured[20000].cpu / measured[10000].cpu;
        }
        for (int size : options.sizes) {
            const Figure figure = median(figures[size]);
            std::printf("%20s", qPrintable(QStringLiteral("%1 (%2)").arg(figure.cpu, 0, 'f', 2).arg(figure.wall, 0, 'f', 2)));
        }
        if (!ratios.isEmpty())
            std::printf("%10.2f", median(ratios));
        std::printf("\n");
        std::fflush(stdout);
    }
    std::fflush(stdout);
    std::_Exit(0); // tearing down tens of thousands of widgets is not part of the figures
}

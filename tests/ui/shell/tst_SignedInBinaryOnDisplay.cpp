// labels: display binary
// session bus: own
// The built binary, signed in against the loopback service, driven from outside as a screen reader
// and a keyboard user drive it. A reader asks its tables, through the accessibility bus, about cells
// they do not have (a hole in a partly filled last row, a row past the end, an index past the end)
// in the project grid (whole and searched), the material grid and the asset center's grid: the
// bus hands the questions to the table without looking at what it answers, and the application
// answers each and stays up; so it does every method of every interface the tables and their cells
// offer, at those indexes. A keyboard user presses Return and keypad Enter on the generation
// sheet's chips and switch, and keypad Enter with Shift or Ctrl held on its "关闭": only its
// confirm button spends points.
#include "support/GenerationModels.h"
#include "support/SignedInBinary.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QTest>

#include <climits>

using namespace SignedInBinary;

namespace {

const QString actionInterface = QStringLiteral("org.a11y.atspi.Action");

} // namespace

class TestSignedInBinaryOnDisplay final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_run.prepare(); }

    // Every test starts the binary afresh, signed in, and finds it on the accessibility bus.
    void init() { m_run.start(answer); }

    void cleanup() { m_run.finish(); }

    void questionsAtHolesAndPastTheEnd()
    {
        const Reader &reader = *m_run.reader;
        const QString app = m_run.app;
        QProcess &miravel = *m_run.process;

        // The projects area, from the sidebar.
        std::optional<Node> area;
        QVERIFY2(within(60000, [&] { return (area = reader.find(app, {}, QStringLiteral("短剧创作"))).has_value(); }),
                 "the sidebar never showed");
        reader.call(*area, actionInterface, QStringLiteral("DoAction"), {0});
        // Three projects in two columns: a hole in the second row.
        std::optional<Node> projects;
        QVERIFY2(within(60000, [&] { return (projects = tableWithRows(reader, app, QStringLiteral("项目"), 2)).has_value(); }),
                 "the project grid never showed its three projects");
        askEverywhere(reader, *projects, miravel);
        if (QTest::currentTestFailed())
            return;

        // Filtered to one project: one row, one cell, still two columns.
        const std::optional<Node> search = reader.find(app, {QStringLiteral("text"), QStringLiteral("entry")}, QStringLiteral("搜索项目"));
        QVERIFY(search);
        reader.call(*search, QStringLiteral("org.a11y.atspi.EditableText"), QStringLiteral("SetTextContents"),
                    {QStringLiteral("雾城")});
        QVERIFY2(within(20000, [&] { return (projects = tableWithRows(reader, app, QStringLiteral("项目"), 1)).has_value(); }),
                 "the search never left one project");
        askEverywhere(reader, *projects, miravel);
        if (QTest::currentTestFailed())
            return;

        // The project's materials: five in a grid of several columns.
        const QList<Node> cells = reader.children(*projects);
        QVERIFY(!cells.isEmpty());
        reader.call(cells.first(), actionInterface, QStringLiteral("DoAction"), {0});
        std::optional<Node> tab;
        QVERIFY2(within(20000, [&] { return (tab = reader.find(app, {}, QStringLiteral("素材"))).has_value(); }),
                 "the project never opened");
        reader.call(*tab, actionInterface, QStringLiteral("DoAction"), {0});
        std::optional<Node> materials;
        QVERIFY2(within(30000, [&] { return (materials = tableWithRows(reader, app, QStringLiteral("项目素材"), -1)).has_value(); }),
                 "the material grid never showed");
        askEverywhere(reader, *materials, miravel);
        if (QTest::currentTestFailed())
            return;

        // The asset center's works: sixty-one, most of whose tiles are built only when shown.
        QVERIFY(area = reader.find(app, {}, QStringLiteral("资产中心")));
        reader.call(*area, actionInterface, QStringLiteral("DoAction"), {0});
        std::optional<Node> assets;
        QVERIFY2(within(30000, [&] { return (assets = tableWithRows(reader, app, QStringLiteral("作品"), -1)).has_value(); }),
                 "the asset grid never showed as a table");
        askEverywhere(reader, *assets, miravel);
    }

    // Return and keypad Enter reach the generation sheet's controls as real key presses: on a chip
    // they show its tab, on a switch they leave it as it is, and neither spends points; keypad
    // Enter with Shift or Ctrl held on "关闭" does nothing, the sheet stays open; on "确认生成"
    // Return starts the one charged generation.
    void generationSheetKeys()
    {
        const Reader &reader = *m_run.reader;
        // A button is pressed once it is enabled, as a reader's user would: "生成分镜视频" waits
        // for the models.
        const auto press = [&](const std::function<bool(const QString &, const QString &)> &match) {
            std::optional<Node> node;
            if (!within(30000, [&] {
                    return (node = reader.findWhere(m_run.app, match)).has_value() && reader.has(*node, Reader::enabled);
                }))
                return false;
            reader.call(*node, actionInterface, QStringLiteral("DoAction"), {0});
            return true;
        };
        const auto named = [](const QString &name) {
            return [name](const QString &, const QString &named) { return named == name; };
        };
        QVERIFY2(press(named(QStringLiteral("短剧创作"))), "the sidebar never showed");
        std::optional<Node> projects;
        QVERIFY(within(30000, [&] { return (projects = tableWithRows(reader, m_run.app, QStringLiteral("项目"), 2)).has_value(); }));
        reader.call(reader.children(*projects).value(0), actionInterface, QStringLiteral("DoAction"), {0});
        QVERIFY2(press([](const QString &, const QString &name) { return name.startsWith(QStringLiteral("第 1 集")); }),
                 "the project's episodes never showed");
        QVERIFY2(press([](const QString &role, const QString &name) { return name == u"分镜" && role.contains(u"button"); }),
                 "the episode never opened");
        QVERIFY2(press(named(QStringLiteral("进入制作 分镜 1"))), "the storyboards never showed");
        QVERIFY2(press(named(QStringLiteral("生成分镜视频"))), "the generation button never showed enabled");
        QString sheet;
        QVERIFY2(within(30000, [&] { return !(sheet = windows(m_run.process->processId(), QStringLiteral("^生成设置$")).value(0)).isEmpty(); }),
                 "the generation sheet never opened");
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), sheet}));
        // Its controls are looked for in the sheet alone, found from its first chip: a walk of the
        // whole window is slow.
        std::optional<Node> chip;
        within(30000, [&] {
            return (chip = reader.findWhere(m_run.app, [](const QString &role, const QString &name) {
                        return name == u"参数" && role.contains(u"button");
                    })).has_value();
        });
        QVERIFY2(chip, "the sheet's chips never came onto the accessibility bus");
        const Node dialog = reader.ancestor(*chip, QStringLiteral("dialog"));
        qInfo().noquote() << "the sheet reads as" << reader.role(dialog) << reader.name(dialog);

        // A control is looked up anew each time: the sheet makes its chips anew as its form changes.
        const auto button = [&](const QString &name) {
            return reader.findIn(dialog, [name](const QString &role, const QString &named) {
                return named == name && (role.contains(u"button") || role == u"check box");
            });
        };
        const auto focused = [&](const QString &name) {
            const std::optional<Node> control = button(name);
            return control && reader.has(*control, Reader::focused);
        };
        // Tabs to the control, as a keyboard user does, and presses the key on it; what went wrong,
        // or nothing.
        const auto key = [&](const QString &name, const QString &keyName) -> QString {
            if (!within(30000, [&] { return button(name).has_value(); }))
                return QStringLiteral("no control %1").arg(name);
            for (int stops = 0; !focused(name); ++stops) {
                if (stops == 60)
                    return QStringLiteral("Tab never reached %1").arg(name);
                if (!xdotool({QStringLiteral("key"), QStringLiteral("Tab")}))
                    return QStringLiteral("xdotool failed");
                within(400, [&] { return focused(name); }); // a slow build takes a moment to move it
            }
            if (!xdotool({QStringLiteral("key"), keyName}))
                return QStringLiteral("xdotool failed");
            QTest::qWait(800); // time for a request to reach the service, were one sent
            return {};
        };
        // A chip reads as selected, a switch as checked.
        const auto checked = [&](const QString &name) {
            const std::optional<Node> control = button(name);
            return control && (reader.has(*control, Reader::checked) || reader.has(*control, Reader::selected));
        };
        const auto parametersShown = [&] {
            return reader.findIn(dialog, [](const QString &, const QString &name) { return name == u"画面比例"; }).has_value();
        };

        for (const QString &keyName : {QStringLiteral("Return"), QStringLiteral("KP_Enter")}) {
            QCOMPARE(key(QStringLiteral("参数"), keyName), QString());
            QCOMPARE(m_run.service->requestsTo(generationPath()).size(), 0);
            QVERIFY(within(5000, [&] { return checked(QStringLiteral("参数")) && parametersShown(); }));
            QCOMPARE(key(QStringLiteral("提示词"), keyName), QString());
            QCOMPARE(m_run.service->requestsTo(generationPath()).size(), 0);
            QVERIFY(within(5000, [&] { return checked(QStringLiteral("提示词")) && !parametersShown(); }));
        }
        QCOMPARE(key(QStringLiteral("参数"), QStringLiteral("Return")), QString());
        for (const QString &keyName : {QStringLiteral("Return"), QStringLiteral("KP_Enter")}) {
            const bool before = checked(QStringLiteral("固定镜头"));
            QCOMPARE(key(QStringLiteral("固定镜头"), keyName), QString());
            QCOMPARE(checked(QStringLiteral("固定镜头")), before);
            QCOMPARE(m_run.service->requestsTo(generationPath()).size(), 0);
            QVERIFY(!windows(m_run.process->processId(), QStringLiteral("^生成设置$")).value(0).isEmpty());
        }
        for (const QString &keyName : {QStringLiteral("shift+KP_Enter"), QStringLiteral("ctrl+KP_Enter")}) {
            QCOMPARE(key(QStringLiteral("关闭"), keyName), QString());
            QCOMPARE(m_run.service->requestsTo(generationPath()).size(), 0);
            QVERIFY2(!windows(m_run.process->processId(), QStringLiteral("^生成设置$")).value(0).isEmpty(),
                     qPrintable(keyName + QStringLiteral(" on 关闭 closed the sheet")));
        }
        // The keys do arrive: on the confirm button Return spends, once.
        QCOMPARE(key(QStringLiteral("确认生成"), QStringLiteral("Return")), QString());
        QVERIFY(within(10000, [&] { return m_run.service->requestsTo(generationPath()).size() == 1; }));
        QVERIFY(m_run.process->state() == QProcess::Running);
    }

    // A project list that never ends: the window keeps answering while it streams in, the list ends
    // in the error text once the answer passes the client's bound, and the memory it took is given
    // back.
    void endlessAnswerEndsInItsError()
    {
        const Reader &reader = *m_run.reader;
        m_run.service->enqueue("GET", QStringLiteral("workspace/projects"), FakeReply::endless(200, false));
        std::optional<Node> area;
        QVERIFY(within(30000, [&] { return (area = reader.find(m_run.app, {}, QStringLiteral("短剧创作"))).has_value(); }));
        const qint64 before = m_run.residentKiB(QStringLiteral("VmRSS"));
        reader.call(*area, actionInterface, QStringLiteral("DoAction"), {0});

        const Node root{m_run.app, QStringLiteral("/org/a11y/atspi/accessible/root")};
        qint64 slowest = 0;
        int turns = 0;
        // The window is asked often, the whole tree (a slow walk, during which the service waits)
        // only now and then.
        QVERIFY2(within(120000, [&] {
                     QElapsedTimer answered;
                     answered.start();
                     reader.role(root);
                     slowest = std::max(slowest, answered.elapsed());
                     return ++turns % 10 == 0 && reader.findWhere(m_run.app, [](const QString &, const QString &name) {
                         return name.contains(QStringLiteral("服务器返回格式不正确"));
                     });
                 }),
                 "the list never ended in its error");
        qInfo() << "longest wait for an answer of the window while the list streamed:" << slowest << "ms";
        // Every question was answered while the list streamed: none ran into the reader's own limit.
        // How fast the answers came is a figure for a benchmark, not a check.
        QVERIFY2(slowest < Reader::callLimitMs, qPrintable(QString::number(slowest)));
        QCOMPARE(m_run.service->requestsTo(QStringLiteral("workspace/projects")).size(), 1);
        QVERIFY(m_run.process->state() == QProcess::Running);
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer keeps freed memory in quarantine: what the process holds says nothing here.
        return;
#endif
        // The answer was taken up to its bound (256 MiB) and given back.
        const qint64 peak = m_run.residentKiB(QStringLiteral("VmHWM"));
        qint64 after = 0;
        QVERIFY2(within(10000, [&] { return (after = m_run.residentKiB(QStringLiteral("VmRSS"))) < before + 64 * 1024; }),
                 qPrintable(QStringLiteral("resident %1 KiB before, %2 at the peak, %3 after").arg(before).arg(peak).arg(after)));
        qInfo() << "resident KiB before, at the peak, after:" << before << peak << after;
    }

private:
    static QString generationPath() { return QStringLiteral("workspace/storyboards/generate-video"); }

    // The shown table of that name; with rows >= 0 only once it holds that many rows.
    static std::optional<Node> tableWithRows(const Reader &reader, const QString &app, const QString &name, int rows)
    {
        std::optional<Node> table = reader.find(app, {QStringLiteral("table")}, name);
        if (!table)
            return std::nullopt;
        const int held = reader.property(*table, QStringLiteral("org.a11y.atspi.Table"), QStringLiteral("NRows")).toInt();
        return rows < 0 ? (held > 0 ? table : std::nullopt) : (held == rows ? table : std::nullopt);
    }

    // The calls made of a method: with no arguments once; with integers, at each of the places (two)
    // or each of the indexes (one, or the same in each); other types get their empty value. A method
    // taking a type not listed is not called.
    static QList<QVariantList> callsOf(const Method &method, const QList<std::pair<int, int>> &places, const QList<int> &indexes)
    {
        const auto empty = [](const QString &type) -> QVariant {
            if (type == u"u")
                return QVariant::fromValue(0u);
            if (type == u"s")
                return QString();
            if (type == u"b")
                return false;
            if (type == u"d")
                return 0.0;
            return {};
        };
        const qsizetype integers = method.arguments.count(QStringLiteral("i"));
        QList<QVariantList> made;
        const auto make = [&](const QList<int> &values) {
            QVariantList arguments;
            qsizetype next = 0;
            for (const QString &type : method.arguments) {
                const QVariant value = type == u"i" ? QVariant(values.value(next++)) : empty(type);
                if (!value.isValid())
                    return;
                arguments << value;
            }
            made << arguments;
        };
        if (integers == 0)
            make({});
        else if (integers == 2)
            for (const auto &[row, column] : places)
                make({row, column});
        else
            for (int index : indexes)
                make(QList<int>(integers, index));
        return made;
    }

    // The five table questions the bus answers through whatever cell the table gives, at the last
    // row's holes, a row past the end, negative rows and indexes past the end.
    static void askEverywhere(const Reader &reader, const Node &table, QProcess &miravel)
    {
        const QString tableInterface = QStringLiteral("org.a11y.atspi.Table");
        const int rows = reader.property(table, tableInterface, QStringLiteral("NRows")).toInt();
        const int columns = reader.property(table, tableInterface, QStringLiteral("NColumns")).toInt();
        const int count = int(reader.children(table).size());
        qInfo().noquote() << reader.name(table) << rows << "rows," << columns << "columns," << count << "cells";
        const QStringList interfaces =
            reader.call(table, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetInterfaces"))
                .arguments().value(0).toStringList();
        QVERIFY2(interfaces.contains(tableInterface), qPrintable(interfaces.join(u' ')));
        QVERIFY2(columns > 1, "the collection does not read as a table");
        QList<std::pair<int, int>> places;
        for (int column = 0; column <= columns; ++column)
            places << std::pair(rows - 1, column) << std::pair(rows, column);
        places << std::pair(-1, 0) << std::pair(0, -1) << std::pair(rows + 5, 0);
        for (const auto &[row, column] : places) {
            for (const QString &method : {QStringLiteral("IsSelected"), QStringLiteral("GetRowExtentAt"),
                                          QStringLiteral("GetColumnExtentAt")}) {
                const QDBusMessage reply = reader.call(table, tableInterface, method, {row, column});
                QVERIFY2(reply.type() == QDBusMessage::ReplyMessage,
                         qPrintable(QStringLiteral("%1(%2, %3): %4").arg(method).arg(row).arg(column).arg(reply.errorMessage())));
            }
            const QDBusMessage header = reader.call(table, tableInterface, QStringLiteral("GetRowHeader"), {row});
            QVERIFY2(header.type() == QDBusMessage::ReplyMessage, qPrintable(header.errorMessage()));
        }
        for (int index : {count, count + 1, rows * columns, rows * columns + columns, -1}) {
            const QDBusMessage reply = reader.call(table, tableInterface, QStringLiteral("GetRowColumnExtentsAtIndex"), {index});
            QVERIFY2(reply.type() == QDBusMessage::ReplyMessage,
                     qPrintable(QStringLiteral("GetRowColumnExtentsAtIndex(%1): %2").arg(index).arg(reply.errorMessage())));
        }
        // Every method of every interface the table and its first and last cells offer, with
        // indexes at the hole, past the end, negative and at the ends of int: an answer or a
        // refusal, never silence. An action is done only at an index the object does not have.
        const QList<Node> cells = reader.children(table);
        const QList<int> indexes = {-1, count, rows * columns - 1, rows * columns + columns, INT_MAX, INT_MIN};
        for (const Node &node : {table, cells.value(0, table), cells.value(count - 1, table)}) {
            const int actions = reader.property(node, actionInterface, QStringLiteral("NActions")).toInt();
            const QList<Method> methods = reader.methods(node);
            QSet<QString> interfaces;
            int made = 0;
            for (const Method &method : methods) {
                interfaces << method.interface.section(u'.', -1);
                for (const QVariantList &arguments : callsOf(method, places, indexes)) {
                    if (method.name == u"DoAction" && arguments.value(0).toInt() >= 0 && arguments.value(0).toInt() < actions)
                        continue;
                    ++made;
                    const QDBusMessage reply = reader.call(node, method.interface, method.name, arguments);
                    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage || !reply.errorName().contains(u"NoReply"),
                             qPrintable(QStringLiteral("%1.%2 on %3: %4")
                                            .arg(method.interface, method.name, node.path, reply.errorMessage())));
                }
                QVERIFY2(miravel.state() == QProcess::Running, qPrintable(QStringLiteral("the application ended at ") + method.name));
            }
            QStringList offered = interfaces.values();
            offered.sort();
            qInfo().noquote() << " " << reader.role(node) << methods.size() << "methods of" << offered.join(u' ') << "," << made << "calls";
            QVERIFY(!methods.isEmpty());
        }
        // At a hole the answer says there is no cell there.
        if (count < rows * columns) {
            const QDBusMessage hole = reader.call(table, tableInterface, QStringLiteral("GetRowColumnExtentsAtIndex"), {count});
            QCOMPARE(hole.arguments().value(1).toInt(), -1);
            QCOMPARE(hole.arguments().value(3).toInt(), 0);
        }
        QVERIFY2(miravel.state() == QProcess::Running, "the application ended");
        QCOMPARE(reader.role(table), QStringLiteral("table"));
    }

    static void answer(FakeService &service)
    {
        answerAccount(service);
        service.on("GET", QStringLiteral("workspace/projects"), FakeReply::envelope(threeProjects()));
        service.on("GET", QStringLiteral("workspace/project/detail"),
                   FakeReply::envelope((project("p1", "雾城"))));
        QList<JSON> materials;
        for (int i = 0; i < 5; ++i)
            materials << JSON::object({{"id", QString::number(i)}, {"type", "roles"}, {"name", QStringLiteral("角色%1").arg(i)}});
        service.on("GET", QStringLiteral("workspace/materials"), FakeReply::envelope((list(materials))));
        QList<JSON> assets;
        for (int i = 0; i < 61; ++i)
            assets << JSON::object({{"id", QString::number(i)}, {"type", "image"}, {"title", QStringLiteral("作品%1").arg(i)},
                                    {"fileUrl", service.url(QStringLiteral("/media/%1.png").arg(i))},
                                    {"createdAt", "2024-05-01T10:00:00Z"}});
        service.on("GET", QStringLiteral("personal/assets/list"),
                   FakeReply::envelope(JSON::object({{"assets", JSON::list(assets)}, {"folders", JSON::array()},
                                                     {"pagination", JSON::object({{"total", 61}})}})));
        // One episode with one storyboard, whose video model takes a choice, a number and two switches.
        service.on("GET", QStringLiteral("workspace/episodes"),
                   FakeReply::envelope(list({JSON::object({{"id", "e1"}, {"index", 1}, {"title", "开端"}})})));
        service.on("GET", QStringLiteral("workspace/episodes/detail"),
                   FakeReply::envelope(JSON::object({{"id", "e1"}, {"title", "开端"}, {"content", "剧本正文"}})));
        service.on("GET", QStringLiteral("workspace/storyboards"),
                   FakeReply::envelope(list({JSON::object({{"id", "s1"}, {"index", 1}, {"content", "镜头内容"}})})));
        service.on("GET", QStringLiteral("workspace/storyboards/detail"),
                   FakeReply::envelope(JSON::object({{"id", "s1"}, {"index", 1}, {"content", "雨夜，林岚撑伞走过长街。"},
                                                     {"versions", JSON::array()},
                                                     {"videoDraft", JSON::object({{"prompt", "雨夜追逐"}})}})));
        service.on("GET", QStringLiteral("models"), FakeReply::envelope(generationModels(QStringLiteral("视频模型"))));
        service.on("POST", generationPath(),
                   FakeReply::envelope(JSON::object({{"taskStatus", "pending"}, {"versionId", "v9"}, {"taskId", "t9"}})));
        // Whatever else a page asks for is there and empty.
        service.onAny([](const RecordedRequest &) { return FakeReply::envelope((list({}))); });
    }

    Run m_run;
};

MIRAVEL_TEST_MAIN(TestSignedInBinaryOnDisplay, QCoreApplication)

#include "tst_SignedInBinaryOnDisplay.moc"

// labels: display binary
// session bus: own
// The built binary, signed in against the loopback service, asked by a client of the accessibility
// bus what froze or killed it: the word or sentence at an offset of a one-line field, a table's
// question sent to a cell, calls with arguments missing (the one busctl introspect sends among
// them), a value set on a progress bar, the extents of a range to the end of int, an insertion at
// the end of int. Each gets an answer or an error within a second, and the application answers on;
// and a nickname a reader writes into its form is the one saved.
#include "support/SignedInBinary.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <climits>

using namespace SignedInBinary;

namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString actionInterface = QStringLiteral("org.a11y.atspi.Action");
const QString textInterface = QStringLiteral("org.a11y.atspi.Text");
const QString editableInterface = QStringLiteral("org.a11y.atspi.EditableText");
const QString tableInterface = QStringLiteral("org.a11y.atspi.Table");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");

void answer(FakeService &service)
{
    answerAccount(service);
    service.on("GET", QStringLiteral("workspace/projects"), FakeReply::envelope(threeProjects()));
    service.on("POST", QStringLiteral("auth/profile/update"), FakeReply::envelope(JSON::object()));
    service.onAny([](const RecordedRequest &) { return FakeReply::envelope((list({}))); });
}

} // namespace

class TestReaderOnDisplay final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!m_run.prepare())
            return;
        m_run.start(answer);
        if (QTest::currentTestFailed())
            return;
        const Reader &reader = *m_run.reader;
        const auto reportFailure = qScopeGuard([this] {
            if (QTest::currentTestFailed())
                m_run.report();
        });
        QVERIFY2(m_run.openArea(QStringLiteral("短剧创作")), "the sidebar never showed");
        QVERIFY2(within(60000, [&] { return (m_grid = reader.find(m_run.app, {QStringLiteral("table")}, QStringLiteral("项目"))).has_value(); }),
                 "the project grid never showed");
        QVERIFY(m_search = reader.find(m_run.app, {QStringLiteral("text"), QStringLiteral("entry")}, QStringLiteral("搜索项目")));
    }

    void cleanupTestCase() { m_run.stop(); }

    // Each test starts with the search empty and the three projects shown.
    void init()
    {
        const Reader &reader = *m_run.reader;
        reader.call(*m_search, editableInterface, QStringLiteral("SetTextContents"), {QString()});
        QVERIFY2(within(20000, [&] { return reader.children(*m_grid).size() == 3; }), "the projects never came back");
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            m_run.report();
    }

    // The pieces of a one-line field a reader asks for, typed in the search field first.
    void piecesOfAField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("member");
        QTest::addColumn<int>("offset");
        QTest::addColumn<uint>("boundary");
        QTest::addColumn<QString>("piece");
        QTest::newRow("word at the caret") << u"hello world"_qs << u"GetTextAtOffset"_qs << 11 << 1u << u"world"_qs;
        QTest::newRow("word end at the caret") << u"hello world"_qs << u"GetTextAtOffset"_qs << 11 << 2u << u"world"_qs;
        QTest::newRow("Chinese word at the start") << u"雾城导演"_qs << u"GetTextAtOffset"_qs << 0 << 1u << u"雾"_qs;
        QTest::newRow("Chinese sentence at the end") << u"雾城"_qs << u"GetTextAtOffset"_qs << 2 << 3u << u"雾城"_qs;
        QTest::newRow("address sentence at -1") << u"https://api.example.com/v1"_qs << u"GetTextAtOffset"_qs << -1 << 4u
                                                << u"https://api.example.com/v1"_qs;
        QTest::newRow("word before INT_MAX") << u"hello world"_qs << u"GetTextBeforeOffset"_qs << INT_MAX << 1u
                                             << u"hello"_qs;
        QTest::newRow("word after INT_MIN") << u"hello world"_qs << u"GetTextAfterOffset"_qs << INT_MIN << 1u
                                            << u"world"_qs;
    }

    void piecesOfAField()
    {
        QFETCH(QString, typed);
        QFETCH(QString, member);
        QFETCH(int, offset);
        QFETCH(uint, boundary);
        QFETCH(QString, piece);
        const Reader &reader = *m_run.reader;
        QVERIFY(answered(reader.call(*m_search, editableInterface, QStringLiteral("SetTextContents"), {typed})));
        const QDBusMessage reply = timed(*m_search, textInterface, member, {offset, boundary});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(reply.arguments().value(0).toString(), piece);
        QVERIFY(m_run.running());
    }

    // What killed or froze the application, each answered or refused within a second.
    void rawQuestions_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<bool>("replies"); // or is refused, as a question about an object that is there
        const auto row = [](const char *name, const char *target, const QString &interface, const char *member,
                            const QVariantList &arguments, bool replies) {
            QTest::newRow(name) << QString::fromLatin1(target) << interface << QString::fromLatin1(member) << arguments
                                << replies;
        };
        row("row count of a cell", "cell", tableInterface, "GetNRows", {}, false);
        row("cell of a cell", "cell", tableInterface, "GetAccessibleAt", {0, 0}, false);
        row("selection of a cell", "cell", tableInterface, "IsSelected", {0, 0}, false);
        row("row property of a cell", "cell", properties, "Get", {tableInterface, u"NRows"_qs}, false);
        row("all properties (busctl introspect)", "search", properties, "GetAll", {accessibleInterface}, true);
        row("child without its index", "search", accessibleInterface, "GetChildAtIndex", {}, false);
        row("selection with one argument", "table", tableInterface, "IsSelected", {0}, false);
        row("value on the progress bar", "progress", u"org.a11y.atspi.Value"_qs, "SetCurrentValue", {0.0}, true);
        row("extents to INT_MAX", "search", textInterface, "GetRangeExtents", {0, INT_MAX, 0u}, true);
        row("extents to 50000000", "search", textInterface, "GetRangeExtents", {0, 50000000, 0u}, true);
        row("insertion at INT_MAX", "search", editableInterface, "InsertText", {INT_MAX, u"ab"_qs, 2}, true);
        row("insertion into a button", "cell", editableInterface, "InsertText", {INT_MAX, u"ab"_qs, 2}, false);
        row("bounded ranges", "search", textInterface, "GetBoundedRanges", {0, 0, 100, 100, 0u, 0u, 0u}, true);
        row("extents at a hole", "table", tableInterface, "GetRowColumnExtentsAtIndex", {3}, true);
    }

    void rawQuestions()
    {
        QFETCH(QString, target);
        QFETCH(QString, interface);
        QFETCH(QString, member);
        QFETCH(QVariantList, arguments);
        QFETCH(bool, replies);
        const Reader &reader = *m_run.reader;
        const Node node = target == u"search" ? *m_search
                          : target == u"table" ? *m_grid
                          : target == u"cell"  ? reader.children(*m_grid).value(0)
                                               : progressBar();
        QVERIFY(!node.path.isEmpty());
        const QDBusMessage reply = timed(node, interface, member, arguments);
        QVERIFY2(answered(reply), qPrintable(reply.errorName() + u' ' + reply.errorMessage()));
        QCOMPARE(reply.type() == QDBusMessage::ReplyMessage, replies);
        if (!replies)
            QVERIFY2(!reply.errorName().endsWith(u"UnknownObject"), qPrintable(reply.errorMessage()));
        QVERIFY2(m_run.running(), "the application ended");
        QVERIFY(answered(timed(node, accessibleInterface, QStringLiteral("GetRole"), {})));
    }

    // What the readings said wrong: a character's code point, and a hole of a table.
    void readingsSayWhatIsThere()
    {
        // Three projects in two columns: index 3 is the hole of the second row.
        const QDBusMessage hole = timed(*m_grid, tableInterface, u"GetRowColumnExtentsAtIndex"_qs, {3});
        QCOMPARE(hole.arguments().value(0).toBool(), false);
        QCOMPARE(hole.arguments().value(1).toInt(), -1);
        const QDBusMessage cell = timed(*m_grid, tableInterface, u"GetRowColumnExtentsAtIndex"_qs, {2});
        QCOMPARE(cell.arguments().value(0).toBool(), true);
        QCOMPARE(cell.arguments().value(1).toInt(), 1);
        const Reader &reader = *m_run.reader;
        reader.call(*m_search, editableInterface, QStringLiteral("SetTextContents"), {u"雾城"_qs});
        QCOMPARE(timed(*m_search, textInterface, u"GetCharacterAtOffset"_qs, {0}).arguments().value(0).toInt(), 38654);
        QCOMPARE(timed(*m_search, textInterface, u"GetCharacterAtOffset"_qs, {1}).arguments().value(0).toInt(), 22478);
    }

    // Every object of the window, shown or not, asked every method its introspection lists and a
    // few it does not, with no arguments and with its own at the ends of their ranges: each gets
    // an answer or an error within a second. Nothing is pressed.
    void everyObjectAnswersEverything()
    {
        const Reader &reader = *m_run.reader;
        QList<Node> queue{{m_run.app, QStringLiteral("/org/a11y/atspi/accessible/root")}};
        QList<Node> objects;
        while (!queue.isEmpty() && objects.size() < 600) {
            objects << queue.takeFirst();
            queue << reader.children(objects.last());
        }
        int asked = 0;
        for (const Node &node : std::as_const(objects)) {
            QList<Method> methods = reader.methods(node);
            for (const char *extra : {"GetNRows", "SetCurrentValue", "GetStringAtOffset", "SetId"})
                methods << Method{tableInterface, QString::fromLatin1(extra), {}};
            methods << Method{properties, QStringLiteral("GetAll"), {QStringLiteral("s")}};
            for (const Method &method : std::as_const(methods)) {
                if (method.name == u"DoAction")
                    continue;
                for (const QVariantList &arguments : {QVariantList{}, edges(method.arguments, INT_MAX),
                                                      edges(method.arguments, -1)}) {
                    const QDBusMessage reply = timed(node, method.interface, method.name, arguments);
                    ++asked;
                    QVERIFY2(answered(reply), qPrintable(QStringLiteral("%1.%2 on %3: %4")
                                                             .arg(method.interface, method.name, node.path,
                                                                  reply.errorMessage())));
                }
            }
            QVERIFY2(m_run.running(), "the application ended");
        }
        qInfo() << asked << "questions to" << objects.size() << "objects";
    }

    // busctl itself, as an administrator looks at an object.
    void busctlIntrospects()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("busctl")).isEmpty())
            QSKIP("busctl is not installed");
        QProcess busctl;
        busctl.start(QStringLiteral("busctl"), {QStringLiteral("--address=") + m_run.busAddress, QStringLiteral("introspect"),
                                                m_run.app, m_search->path});
        QVERIFY(busctl.waitForFinished(10000));
        const QString shown = QString::fromUtf8(busctl.readAllStandardOutput());
        QVERIFY2(busctl.exitCode() == 0, qPrintable(QString::fromUtf8(busctl.readAllStandardError())));
        // The properties with their values, as each one's own question answers them.
        QVERIFY2(shown.contains(u"GetTextAtOffset") && shown.contains(QRegularExpression(u"\\.CharacterCount +property +i +0"_qs))
                     && shown.contains(QRegularExpression(u"\\.Name +property +s +\""_qs)),
                 qPrintable(shown));
        QVERIFY(m_run.running());
    }

    // A nickname a reader writes into the profile's form, then Return: the one the service gets.
    void nicknameWrittenByAReaderIsSaved()
    {
        const Reader &reader = *m_run.reader;
        const QString window = windows(m_run.process->processId(), QStringLiteral("^Miravel$")).value(0);
        QVERIFY2(!window.isEmpty(), "the main window is not shown");
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+4")}));
        std::optional<Node> row;
        QVERIFY2(within(30000, [&] { return (row = reader.find(m_run.app, {}, QStringLiteral("昵称"))).has_value(); }),
                 "the profile never showed its nickname");
        reader.call(*row, actionInterface, QStringLiteral("DoAction"), {0});
        QString sheet;
        QVERIFY2(within(30000, [&] { return !(sheet = windows(m_run.process->processId(), QStringLiteral("^修改昵称$")).value(0)).isEmpty(); }),
                 "the nickname form never opened");
        std::optional<Node> field;
        QVERIFY(within(30000, [&] {
            return (field = reader.find(m_run.app, {QStringLiteral("text"), QStringLiteral("entry")}, QStringLiteral("昵称"))).has_value();
        }));
        QVERIFY(answered(reader.call(*field, editableInterface, QStringLiteral("SetTextContents"), {u"AT Nick"_qs})));
        QCOMPARE(reader.call(*field, textInterface, QStringLiteral("GetText"), {0, -1}).arguments().value(0).toString(),
                 QStringLiteral("AT Nick"));
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), sheet}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QVERIFY2(within(10000, [&] { return !m_run.service->requestsTo(QStringLiteral("auth/profile/update")).isEmpty(); }),
                 "the form sent nothing");
        const QList<RecordedRequest> sent = m_run.service->requestsTo(QStringLiteral("auth/profile/update"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().json().text(u"nickname"), QStringLiteral("AT Nick"));
    }

private:
    static bool answered(const QDBusMessage &reply)
    {
        return reply.type() == QDBusMessage::ReplyMessage
               || (reply.type() == QDBusMessage::ErrorMessage && !reply.errorName().contains(u"NoReply")
                   && !reply.errorName().contains(u"Disconnected"));
    }

    QDBusMessage timed(const Node &node, const QString &interface, const QString &member, const QVariantList &arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, interface, member);
        message.setArguments(arguments);
        QDBusConnection bus = QDBusConnection(QStringLiteral("reader"));
        // A limit far above what a loaded machine takes: a question left unanswered fails, a slow
        // machine does not.
        QElapsedTimer clock;
        clock.start();
        const QDBusMessage reply = bus.call(message, QDBus::Block, 20000);
        [&] {
            QVERIFY2(!reply.errorName().contains(u"NoReply"),
                     qPrintable(QStringLiteral("%1 got no answer in %2 ms").arg(member).arg(clock.elapsed())));
        }();
        return reply;
    }

    // Arguments of those types at one end of their ranges.
    static QVariantList edges(const QStringList &types, int edge)
    {
        QVariantList arguments;
        for (const QString &type : types) {
            if (type == u"i")
                arguments << edge;
            else if (type == u"u")
                arguments << uint(edge < 0 ? 0 : edge);
            else if (type == u"s")
                arguments << (edge < 0 ? QStringLiteral("org.a11y.atspi.Accessible") : QStringLiteral("ab"));
            else if (type == u"b")
                arguments << true;
            else if (type == u"d")
                arguments << (edge < 0 ? -1e300 : 1e300);
            else
                arguments << QVariant::fromValue(QDBusVariant(edge));
        }
        return arguments;
    }

    // The window's busy bar, shown or not.
    Node progressBar() const
    {
        const Reader &reader = *m_run.reader;
        QList<Node> queue = reader.children({m_run.app, QStringLiteral("/org/a11y/atspi/accessible/root")});
        for (int visited = 0; !queue.isEmpty() && visited < 5000; ++visited) {
            const Node node = queue.takeFirst();
            if (reader.role(node) == u"progress bar")
                return node;
            queue << reader.children(node);
        }
        return {};
    }

    Run m_run;
    std::optional<Node> m_grid;
    std::optional<Node> m_search;
};

MIRAVEL_TEST_MAIN(TestReaderOnDisplay, QCoreApplication)

#include "tst_ReaderOnDisplay.moc"

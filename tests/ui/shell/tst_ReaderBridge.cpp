// labels: display
// session bus: own
// Qt's accessibility bridge, as the application sets it up on a display with a reader about, with
// the gate in front of it: every message a client of the accessibility bus can send, of any shape
// and to any object, is answered or refused and leaves the application running. Messages
// reach the bridge the way the bus brings them, through the bridge's own connection.
#include "support/ReaderTargets.h"
#include "support/TestEnvironment.h"

#include "ui/kit/access/ReaderCalls.h"
#include "ui/kit/access/ReaderGate.h"
#include "ui/kit/access/ReaderObjects.h"
#include "ui/shell/ApplicationSetup.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QTest>

#include <climits>
#include <cmath>
#include <memory>

namespace {

const QString textInterface = QStringLiteral("org.a11y.atspi.Text");
const QString tableInterface = QStringLiteral("org.a11y.atspi.Table");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");

QDBusConnection bridgeConnection()
{
    return QDBusConnection(ReaderGate::connectionName());
}

bool gateInPlace()
{
    return qobject_cast<ReaderGate *>(bridgeConnection().objectRegisteredAt(ReaderGate::path()));
}

// Far above what any machine takes to answer one message: reached, the row fails.
constexpr int answerLimit = 20000;

// Whether a message got an answer or an error from the object. A call the application makes to
// itself comes back at once, with Qt's own error where the object sent nothing.
bool answered(const QDBusMessage &reply)
{
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    return reply.type() == QDBusMessage::ErrorMessage && !reply.errorName().endsWith(u"NoReply")
           && !reply.errorMessage().contains(u"cannot have delayed replies");
}

// Every shape of arguments a method may be sent with: none, too few, too many, of other types, and
// its own types at the offsets and indexes readers send (the ends of int, -1, 0, inside, past the end).
QList<QVariantList> shapesFor(const QString &signature)
{
    QList<QVariantList> shapes{{}, {0}, {0, 0}, {u"x"_qs}, {0u, 0u, 0u}, {0.5}, {0, 0, 0, 0, 0, 0, 0, 0}};
    for (int edge : {INT_MIN, -2, -1, 0, 1, 5, 11, 12, INT_MAX}) {
        QVariantList own;
        for (QChar type : signature) {
            switch (type.unicode()) {
            case 'i':
                own << edge;
                break;
            case 'u':
                own << uint(edge < 0 ? 1 : edge % 8);
                break;
            case 's':
                own << QStringLiteral("ab");
                break;
            case 'b':
                own << true;
                break;
            case 'd':
                own << double(edge);
                break;
            default:
                own << QVariant::fromValue(QDBusVariant(edge));
            }
        }
        shapes << own;
    }
    return shapes;
}

} // namespace

class TestReaderBridge final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A reader's session starts the accessibility bus; asking for its address starts it here.
        const QDBusMessage address = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            u"org.a11y.Bus"_qs, u"/org/a11y/bus"_qs, u"org.a11y.Bus"_qs, u"GetAddress"_qs));
        QVERIFY2(address.type() == QDBusMessage::ReplyMessage, qPrintable(address.errorMessage()));
        QVERIFY2(QTest::qWaitFor([] { return QAccessible::isActive(); }, 20000),
                 "accessibility never came on (no accessibility bus: scripts/setup.sh installs at-spi2-core)");
        QVERIFY2(QTest::qWaitFor(gateInPlace, 10000), "the gate never took the bridge's place");
        m_targets = std::make_unique<ReaderTargets>();
    }

    void cleanupTestCase() { m_targets.reset(); }

    // What a reader's library and its clients send, and what killed or froze the application.
    void questionsThatKilledOrFroze_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QVariantList>("answer"); // the answer's first values; empty: an error
        const auto row = [](const char *name, const char *target, const QString &interface, const char *member,
                            const QVariantList &arguments, const QVariantList &answer) {
            QTest::newRow(name) << QString::fromLatin1(target) << interface << QString::fromLatin1(member) << arguments
                                << answer;
        };
        row("word at the caret after typing", "field", textInterface, "GetTextAtOffset", {11, 1u}, {u"world"_qs, 6, 11});
        row("word end at the caret", "field", textInterface, "GetTextAtOffset", {11, 2u}, {u"world"_qs, 6, 11});
        row("Chinese word at the start", "chinese", textInterface, "GetTextAtOffset", {0, 1u}, {u"雾"_qs, 0, 1});
        row("sentence at -1", "readOnly", textInterface, "GetTextAtOffset", {-1, 3u},
            {u"https://api.example.com/v1"_qs, 0, 26});
        row("sentence before INT_MAX", "field", textInterface, "GetTextBeforeOffset", {INT_MAX, 4u}, {QString(), 11, 11});
        row("word after -1", "field", textInterface, "GetTextAfterOffset", {-1, 1u}, {QString(), 11, 11});
        row("multi-line word past the end", "area", textInterface, "GetTextAtOffset", {INT_MAX, 1u}, {QVariant()});
        row("multi-line last word", "area", textInterface, "GetTextAtOffset", {27, 1u}, {u"world"_qs, 22, 27});
        row("multi-line nothing before the start", "area", textInterface, "GetTextBeforeOffset", {0, 1u}, {QString(), 0, 0});
        row("table method of a cell", "cell", tableInterface, "GetNRows", {}, {});
        row("table property of a cell", "cell", properties, "Get", {tableInterface, u"NRows"_qs}, {});
        row("selection of a cell", "cell", tableInterface, "IsSelected", {0, 0}, {});
        row("all properties (busctl introspect)", "field", properties, "GetAll", {u"org.a11y.atspi.Accessible"_qs},
            {QVariant()});
        row("child with no index", "field", u"org.a11y.atspi.Accessible"_qs, "GetChildAtIndex", {}, {});
        row("selection with one argument", "table", tableInterface, "IsSelected", {0}, {});
        row("value as a method", "progress", u"org.a11y.atspi.Value"_qs, "SetCurrentValue", {40.0}, {QVariant()});
        row("extents to INT_MAX", "field", textInterface, "GetRangeExtents", {0, INT_MAX, 0u}, {QVariant()});
        row("extents of 50000000", "area", textInterface, "GetRangeExtents", {0, 50000000, 0u}, {QVariant()});
        row("insert at INT_MAX", "chinese", u"org.a11y.atspi.EditableText"_qs, "InsertText", {INT_MAX, u"ab"_qs, 2},
            {true});
        row("insert into a button", "button", u"org.a11y.atspi.EditableText"_qs, "InsertText", {INT_MAX, u"ab"_qs, 2},
            {});
        row("code point", "chinese", textInterface, "GetCharacterAtOffset", {1}, {22478});
        row("bounded ranges", "field", textInterface, "GetBoundedRanges", {0, 0, 10, 10, 0u, 0u, 0u}, {QVariant()});
        row("extents at a hole", "table", tableInterface, "GetRowColumnExtentsAtIndex", {8}, {false, -1});
        row("application's number set", "root", properties, "Set",
            {u"org.a11y.atspi.Application"_qs, u"Id"_qs, QVariant::fromValue(QDBusVariant(7))}, {QVariant()});
        row("insert into a read-only field", "readOnly", u"org.a11y.atspi.EditableText"_qs, "InsertText",
            {0, u"ab"_qs, 2}, {});
        row("contents of a read-only field", "readOnly", u"org.a11y.atspi.EditableText"_qs, "SetTextContents",
            {u"ab"_qs}, {});
    }

    void questionsThatKilledOrFroze()
    {
        QFETCH(QString, target);
        QFETCH(QString, interface);
        QFETCH(QString, member);
        QFETCH(QVariantList, arguments);
        QFETCH(QVariantList, answer);
        const QDBusMessage reply = ask(pathOf(target), interface, member, arguments);
        QVERIFY2(answered(reply), qPrintable(u"no answer: "_qs + reply.errorMessage()));
        if (answer.isEmpty()) {
            QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
            // The object is there: a refusal says what was wrong rather than that it is gone.
            QVERIFY2(!reply.errorName().endsWith(u"UnknownObject"), qPrintable(reply.errorMessage()));
            return;
        }
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorName() + u' ' + reply.errorMessage()));
        for (qsizetype i = 0; i < answer.size(); ++i) {
            if (answer[i].isValid())
                QCOMPARE(reply.arguments().value(i), answer[i]);
        }
    }

    // A field set and read through the bridge, as a reader does it.
    void readerWritesAndReadsAField()
    {
        m_targets->field->clear();
        const QString path = pathOf(u"field"_qs);
        QCOMPARE(ask(path, u"org.a11y.atspi.EditableText"_qs, u"SetTextContents"_qs, {u"hello world"_qs}).type(),
                 QDBusMessage::ReplyMessage);
        QCOMPARE(m_targets->field->text(), QStringLiteral("hello world"));
        QCOMPARE(ask(path, textInterface, u"GetTextAtOffset"_qs, {11, 1u}).arguments().value(0), QVariant(u"world"_qs));
        QCOMPARE(ask(path, u"org.a11y.atspi.EditableText"_qs, u"InsertText"_qs, {INT_MAX, u"!"_qs, 1}).type(),
                 QDBusMessage::ReplyMessage);
        QCOMPARE(m_targets->field->text(), QStringLiteral("hello world!"));
    }

    // Every method of every interface, to every kind of object, with every shape of arguments.
    void everyMessageIsAnswered_data()
    {
        QTest::addColumn<QString>("target");
        for (const char *target : {"field", "chinese", "password", "readOnly", "area", "button", "progress", "table", "cell",
                                   "lastCell", "root", "window"})
            QTest::newRow(target) << QString::fromLatin1(target);
    }

    void everyMessageIsAnswered()
    {
        QFETCH(QString, target);
        m_targets->field->setText(QStringLiteral("hello world"));
        const QString path = pathOf(target);
        QStringList interfaces{properties, u"org.a11y.atspi.Collection"_qs, u"org.a11y.atspi.Socket"_qs, QString()};
        for (auto interface : {ReaderCalls::Interface::accessible, ReaderCalls::Interface::action,
                               ReaderCalls::Interface::application, ReaderCalls::Interface::component,
                               ReaderCalls::Interface::editableText, ReaderCalls::Interface::table,
                               ReaderCalls::Interface::text, ReaderCalls::Interface::value})
            interfaces << ReaderCalls::nameOf(interface);
        int asked = 0;
        for (const QString &interface : std::as_const(interfaces)) {
            for (const auto &[member, signature] : methodsOf(interface)) {
                for (const QVariantList &arguments : shapesFor(signature)) {
                    // Pressing what is there is a reader's right; the window is not closed here.
                    if (member == u"DoAction" && (target == u"window" || target == u"root"))
                        continue;
                    const QDBusMessage reply = ask(path, interface, member, arguments);
                    ++asked;
                    QVERIFY2(answered(reply), qPrintable(QStringLiteral("%1.%2: no answer: %3")
                                                             .arg(interface, member, reply.errorMessage())));
                }
            }
        }
        qInfo() << asked << "messages to" << target;
    }

private:
    // The methods of the interface, their arguments' types, and names the bridge takes as its own.
    static QList<std::pair<QString, QString>> methodsOf(const QString &interface)
    {
        QList<std::pair<QString, QString>> methods;
        if (interface == properties) {
            methods = {{u"Get"_qs, u"ss"_qs}, {u"Set"_qs, u"ssv"_qs}, {u"GetAll"_qs, u"s"_qs}};
        } else if (const auto known = ReaderCalls::interfaceNamed(interface)) {
            for (const QString &name : knownMethods())
                if (const auto signature = ReaderCalls::signatureOf(*known, name))
                    methods << std::pair(name, *signature);
        }
        // Names the bridge answers, though no interface lists them as methods.
        for (const char *extra : {"GetNRows", "GetName", "SetId", "GetId", "GetCaretOffset", "SetCurrentValue",
                                  "GetNActions", "Introspect", "GetStringAtOffset", "ScrollTo"})
            methods << std::pair(QString::fromLatin1(extra), QString());
        return methods;
    }

    static QStringList knownMethods()
    {
        return {u"GetChildAtIndex"_qs, u"GetChildren"_qs, u"GetIndexInParent"_qs, u"GetRelationSet"_qs, u"GetRole"_qs,
                u"GetRoleName"_qs, u"GetLocalizedRoleName"_qs, u"GetState"_qs, u"GetAttributes"_qs,
                u"GetApplication"_qs, u"GetInterfaces"_qs, u"GetDescription"_qs, u"GetName"_qs, u"GetKeyBinding"_qs,
                u"GetActions"_qs, u"DoAction"_qs, u"GetLocale"_qs, u"Contains"_qs, u"GetAccessibleAtPoint"_qs,
                u"GetExtents"_qs, u"GetPosition"_qs, u"GetSize"_qs, u"GetLayer"_qs, u"GetMDIZOrder"_qs,
                u"GrabFocus"_qs, u"GetAlpha"_qs, u"SetExtents"_qs, u"SetPosition"_qs, u"SetSize"_qs,
                u"SetTextContents"_qs, u"InsertText"_qs, u"CopyText"_qs, u"CutText"_qs, u"DeleteText"_qs,
                u"PasteText"_qs, u"GetAccessibleAt"_qs, u"GetIndexAt"_qs, u"GetRowAtIndex"_qs,
                u"GetColumnAtIndex"_qs, u"GetRowDescription"_qs, u"GetColumnDescription"_qs, u"GetRowExtentAt"_qs,
                u"GetColumnExtentAt"_qs, u"GetRowHeader"_qs, u"GetColumnHeader"_qs, u"GetSelectedRows"_qs,
                u"GetSelectedColumns"_qs, u"IsRowSelected"_qs, u"IsColumnSelected"_qs, u"IsSelected"_qs,
                u"AddRowSelection"_qs, u"AddColumnSelection"_qs, u"RemoveRowSelection"_qs,
                u"RemoveColumnSelection"_qs, u"GetRowColumnExtentsAtIndex"_qs, u"GetText"_qs, u"SetCaretOffset"_qs,
                u"GetTextBeforeOffset"_qs, u"GetTextAtOffset"_qs, u"GetTextAfterOffset"_qs,
                u"GetCharacterAtOffset"_qs, u"GetAttributeValue"_qs, u"GetDefaultAttributes"_qs,
                u"GetCharacterExtents"_qs, u"GetOffsetAtPoint"_qs, u"GetNSelections"_qs, u"GetSelection"_qs,
                u"AddSelection"_qs, u"RemoveSelection"_qs, u"SetSelection"_qs, u"GetRangeExtents"_qs,
                u"GetBoundedRanges"_qs, u"GetAttributeRun"_qs, u"GetDefaultAttributeSet"_qs};
    }

    QString pathOf(const QString &target) const
    {
        if (target == u"root")
            return ReaderObjects::root;
        if (target == u"nowhere")
            return ReaderObjects::prefix + QStringLiteral("123");
        return ReaderObjects::pathOf(m_targets->named(target));
    }

    static QDBusMessage ask(const QString &path, const QString &interface, const QString &member,
                            const QVariantList &arguments)
    {
        QDBusConnection connection = bridgeConnection();
        QDBusMessage message = QDBusMessage::createMethodCall(connection.baseService(), path, interface, member);
        message.setArguments(arguments);
        QElapsedTimer clock;
        clock.start();
        QDBusMessage reply = connection.call(message, QDBus::Block, answerLimit);
        if (clock.elapsed() >= 1000)
            qWarning().noquote() << interface << member << "took" << clock.elapsed() << "ms";
        return reply;
    }

    std::unique_ptr<ReaderTargets> m_targets;
};

int main(int argc, char **argv)
{
    TestEnvironment environment;
    // A reader is about: the bridge comes on without waiting for one to ask.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    const std::unique_ptr<QApplication> app = ApplicationSetup::create(argc, argv);
    TestReaderBridge test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ReaderBridge.moc"

// The gate in front of the accessibility bridge, with a stand-in bridge behind it: which messages
// reach the bridge, which the gate answers itself and which it refuses, and with what. Messages
// come as the bus brings them: through a connection's own delivery to the object registered on it.
#include "support/ReaderTargets.h"
#include "support/TestEnvironment.h"

#include "ui/kit/access/AccessibleLineField.h"

#include "ui/kit/access/BusReference.h"
#include "ui/kit/access/ReaderGate.h"
#include "ui/kit/access/ReaderObjects.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QApplication>
#include <QDBusVirtualObject>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>

#include <climits>
#include <cmath>
#include <memory>

// Lets the rows of piecesAreTheFieldsOwnReading_data() carry Qt's boundary type as a column.
Q_DECLARE_METATYPE(QAccessible::TextBoundaryType)

namespace {

const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString text = QStringLiteral("org.a11y.atspi.Text");
const QString editable = QStringLiteral("org.a11y.atspi.EditableText");
const QString table = QStringLiteral("org.a11y.atspi.Table");
const QString value = QStringLiteral("org.a11y.atspi.Value");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");

const QString application = QStringLiteral("org.a11y.atspi.Application");
// The error name of a call that was left without an answer. messages() tells it apart from a
// refusal, which is an answer too.
const QString noReply = QStringLiteral("org.freedesktop.DBus.Error.NoReply");

// Far above what any machine takes to answer one message: reached, the row fails.
constexpr int answerLimit = 20000;

// Stands where Qt's bridge stands: answers what reaches it and notes it; declines an action, as
// the bridge does for an index the object does not have; takes the application's number without
// answering, as the bridge does.
class StandInBridge final : public QDBusVirtualObject {
public:
    // Returning true tells Qt that the message has been dealt with, false that it has not. Nothing
    // is sent for DoAction or for a Set on the application interface; every other message gets the
    // text "bridge", by which a test can recognise who answered.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // Noted before any decision, so a declined or unanswered message leaves its trace as well.
        // A role question becomes "org.a11y.atspi.Accessible.GetRole".
        reached << message.interface() + u'.' + message.member();
        if (message.member() == u"DoAction")
            return false;
        // value(0) gives an invalid QVariant for an empty list, so a Set without arguments goes on
        // to the ordinary answer. As nothing is sent here, the reply that the row "application's
        // number set" demands has to come from the gate.
        if (message.member() == u"Set" && message.arguments().value(0) == application)
            return true;
        // The answer to a property Get is a D-Bus variant, so the text is wrapped; method answers
        // carry it bare.
        if (message.member() == u"Get")
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QStringLiteral("bridge")))));
        else
            connection.send(message.createReply(QStringLiteral("bridge")));
        return true;
    }
    QString introspect(const QString &) const override
    {
        return QStringLiteral("  <interface name=\"org.a11y.atspi.Accessible\"/>\n");
    }

    // Interface and member of each message that got through, in order of arrival. init() empties
    // it before every row, so a test sees only its own messages.
    QStringList reached;
};

// Wraps a value so that it travels as a D-Bus variant, the type Properties.Set takes for the new
// value, and not as its bare inner type.
QVariant variant(const QVariant &inner)
{
    return QVariant::fromValue(QDBusVariant(inner));
}

} // namespace

class TestReaderGate final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        AccessibleLineField::installForAll();
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY2(bus.isConnected(), "these tests run on a private session bus");
        m_bridge = std::make_unique<StandInBridge>();
        QVERIFY(bus.registerVirtualObject(ReaderGate::path(), m_bridge.get(), QDBusConnection::SubPath));
        QVERIFY(ReaderGate::takeBridgesPlace(bus));
        QVERIFY(!ReaderGate::takeBridgesPlace(bus)); // once
        m_targets = std::make_unique<ReaderTargets>();
    }

    void cleanupTestCase()
    {
        // Done while the bridge and the targets still exist, so no message can be delivered to
        // either while they are taken down.
        QDBusConnection::sessionBus().unregisterObject(ReaderGate::path());
        m_targets.reset();
    }

    // Runs before each data row, not just before each test function.
    void init() { m_bridge->reached.clear(); }

    void messages_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QString>("outcome"); // "bridge", "gate", or the error's last word
        QTest::addColumn<QVariantList>("answer"); // the answer's first values, when told
        // An answer left out stays empty, and then no value of the reply is checked, only who gave
        // it.
        const auto row = [](const char *name, const char *target, const QString &interface, const char *member,
                            const QVariantList &arguments, const char *outcome, const QVariantList &answer = {}) {
            QTest::newRow(name) << QString::fromLatin1(target) << interface << QString::fromLatin1(member) << arguments
                                << QString::fromLatin1(outcome) << answer;
        };
        // What busctl introspect sends, and the properties interface with arguments short or wrong.
        row("all properties", "field", properties, "GetAll", {accessible}, "gate");
        row("all properties, nothing named", "field", properties, "GetAll", {}, "InvalidArgs");
        row("property, one argument", "field", properties, "Get", {accessible}, "InvalidArgs");
        row("property", "field", properties, "Get", {accessible, QStringLiteral("Name")}, "bridge");
        row("property no interface has", "field", properties, "Get", {accessible, QStringLiteral("TextAtOffset")},
            "UnknownProperty");
        // The property exists and the variant is well formed; the write is refused because the
        // property can only be read.
        row("read-only property set", "field", properties, "Set", {accessible, QStringLiteral("Name"), variant(u"x"_qs)},
            "PropertyReadOnly");
        // Same object and property as in the next row: the type inside the variant decides, so a
        // text is refused and 0.5 goes through.
        row("value set to a text", "progress", properties, "Set", {value, QStringLiteral("CurrentValue"), variant(u"x"_qs)},
            "InvalidArgs");
        row("value set", "progress", properties, "Set", {value, QStringLiteral("CurrentValue"), variant(0.5)}, "bridge");
        // The same question to two objects: a cell has no table interface, the table has one.
        row("table rows of a cell", "cell", properties, "Get", {table, QStringLiteral("NRows")}, "UnknownInterface");
        row("table rows", "table", properties, "Get", {table, QStringLiteral("NRows")}, "bridge");
        row("properties, no such method", "field", properties, "Frob", {}, "UnknownMethod");
        // Methods with arguments missing, extra or of another type.
        row("child, no index", "field", accessible, "GetChildAtIndex", {}, "InvalidArgs");
        row("child", "field", accessible, "GetChildAtIndex", {0}, "bridge");
        // An argument too many is refused just like a missing one.
        row("role, an argument", "field", accessible, "GetRole", {1}, "InvalidArgs");
        // D-Bus lets a call leave out the interface. The gate refuses such a call instead of
        // searching for an interface that has GetRole.
        row("no interface named", "field", QString(), "GetRole", {}, "UnknownMethod");
        row("interface no object has", "field", QStringLiteral("org.a11y.atspi.Collection"), "GetMatches", {},
            "UnknownInterface");
        row("method the interface lacks", "field", accessible, "GetNothing", {}, "UnknownMethod");
        // pathOf() turns "nowhere" into a well-formed path that belongs to no target.
        row("no such object", "nowhere", accessible, "GetRole", {}, "UnknownObject");
        row("application's role", "root", accessible, "GetRole", {}, "bridge");
        row("application's locale", "root", application, "GetLocale", {0u}, "bridge");
        // The application interface is offered at the root only.
        row("locale of a field", "field", application, "GetLocale", {0u}, "UnknownInterface");
        row("application's number set", "root", properties, "Set", {application, QStringLiteral("Id"), variant(7)},
            "bridge");
        row("application's number set to a text", "root", properties, "Set",
            {application, QStringLiteral("Id"), variant(u"x"_qs)}, "InvalidArgs");
        row("application's name set", "root", properties, "Set", {application, QStringLiteral("ToolkitName"), variant(7)},
            "PropertyReadOnly");
        row("introspection, arguments", "field", QStringLiteral("org.freedesktop.DBus.Introspectable"), "Introspect",
            {1}, "UnknownMethod");
        // Tables: their questions go to tables only, about cells they hold.
        row("table method of a cell", "cell", table, "GetAccessibleAt", {0, 0}, "UnknownInterface");
        row("selection of a cell", "cell", table, "IsSelected", {0, 0}, "UnknownInterface");
        // NRows is a property, as the row "table rows" shows, so it cannot be asked for as a
        // method.
        row("row count as a method", "table", table, "GetNRows", {}, "UnknownMethod");
        row("selection, one argument", "table", table, "IsSelected", {0}, "InvalidArgs");
        row("selection in a hole", "table", table, "IsSelected", {2, 2}, "gate", {false});
        // Multiplying INT_MIN by a column count would overflow, so the place has to be checked
        // before any index is worked out from it.
        row("selection at INT_MIN", "table", table, "IsSelected", {INT_MIN, INT_MIN}, "gate", {false});
        // Indices count row by row. With three columns, index 8 is 2 × 3 + 2, the hole at row 2,
        // column 2, and index 4 below is 1 × 3 + 1, the cell at row 1, column 1.
        row("extents at a hole", "table", table, "GetRowColumnExtentsAtIndex", {8}, "gate", {false, -1, -1, 0, 0, false});
        row("extents past the end", "table", table, "GetRowColumnExtentsAtIndex", {INT_MAX}, "gate", {false, -1});
        row("extents of a cell", "table", table, "GetRowColumnExtentsAtIndex", {4}, "gate", {true, 1, 1, 1, 1, false});
        // A row the table does not hold spans nothing, so the extent is 0 and not an error.
        row("row extent at INT_MIN", "table", table, "GetRowExtentAt", {INT_MIN, 0}, "gate", {0});
        row("row description", "table", table, "GetRowDescription", {0}, "bridge");
        // Values.
        row("value as a method", "progress", value, "SetCurrentValue", {0.5}, "gate");
        row("value, three arguments", "progress", value, "SetCurrentValue", {0.5, 1, 2}, "InvalidArgs");
        // NaN is a double and passes the check of the type; it is the value itself that is
        // refused.
        row("value not a number", "progress", value, "SetCurrentValue", {std::nan("")}, "InvalidArgs");
        row("value of a field", "field", value, "SetCurrentValue", {0.5}, "UnknownInterface");
        // Text, by offsets a reader may send.
        row("word at the caret", "field", text, "GetTextAtOffset", {11, 1u}, "gate", {u"world"_qs, 6, 11});
        // "hello world" has 11 characters, so offset 11 lies behind the last letter and still
        // gives "world", from 6 to 11. Boundaries 1 and 2 give the same piece.
        row("word end at the caret", "field", text, "GetTextAtOffset", {11, 2u}, "gate", {u"world"_qs, 6, 11});
        row("word in Chinese", "chinese", text, "GetTextAtOffset", {0, 1u}, "gate", {u"雾"_qs, 0, 1});
        // Offset -1 means the end of the text. The dots inside the address end no sentence, so all
        // 26 characters are one piece.
        row("sentence at -1", "readOnly", text, "GetTextAtOffset", {-1, 3u}, "gate",
            {u"https://api.example.com/v1"_qs, 0, 26});
        // The offset is brought back to the end, 11. The word there is "world", so the one before
        // it is "hello".
        row("word before INT_MAX", "field", text, "GetTextBeforeOffset", {INT_MAX, 1u}, "gate", {u"hello"_qs, 0, 5});
        // Nothing follows the end, so the piece is empty and both its bounds are 11.
        row("word after INT_MAX", "field", text, "GetTextAfterOffset", {INT_MAX, 1u}, "gate", {QString(), 11, 11});
        row("line at INT_MIN", "field", text, "GetTextAtOffset", {INT_MIN, 5u}, "gate", {u"hello world"_qs, 0, 11});
        // A password field gives away nothing, neither its characters nor their number.
        row("a password's pieces", "password", text, "GetTextAtOffset", {0, 0u}, "gate", {QString(), 0, 0});
        row("multi-line word", "area", text, "GetTextAtOffset", {INT_MAX, 1u}, "gate");
        row("no such boundary", "field", text, "GetTextAtOffset", {0, 7u}, "InvalidArgs");
        // The boundary is an unsigned number on the bus. A signed 1 has the right value but the
        // wrong type.
        row("boundary as a signed number", "field", text, "GetTextAtOffset", {0, 1}, "InvalidArgs");
        // The answer is the code point as a number: 雾 is U+96FE, which is 38654.
        row("character's code point", "chinese", text, "GetCharacterAtOffset", {0}, "gate", {38654});
        row("second character's code point", "chinese", text, "GetCharacterAtOffset", {1}, "gate", {22478});
        row("character past the end", "chinese", text, "GetCharacterAtOffset", {INT_MAX}, "gate", {0});
        // No values are listed, because extents in pixels depend on the font and on where the
        // window stands.
        row("extents to INT_MAX", "field", text, "GetRangeExtents", {0, INT_MAX, 0u}, "gate");
        // The distance between these two ends does not fit an int, so they must be brought into
        // the text before anything is subtracted.
        row("extents of a long text", "area", text, "GetRangeExtents", {INT_MIN, INT_MAX, 1u}, "gate");
        row("bounded ranges", "field", text, "GetBoundedRanges", {0, 0, 100, 100, 0u, 0u, 0u}, "gate");
        row("whole text", "field", text, "GetText", {0, -1}, "gate", {u"hello world"_qs});
        row("text from INT_MIN to INT_MAX", "field", text, "GetText", {INT_MIN, INT_MAX}, "gate", {u"hello world"_qs});
        // The gate answers by itself for an offset outside the text; offset 2 in the next row lies
        // inside and goes on to the bridge.
        row("attributes past the end", "field", text, "GetAttributes", {INT_MAX}, "gate");
        row("attributes", "field", text, "GetAttributes", {2}, "bridge");
        row("text of a button", "button", text, "GetText", {0, -1}, "UnknownInterface");
        // Edits go to fields that can be written.
        row("insert into a button", "button", editable, "InsertText", {0, u"ab"_qs, 2}, "UnknownInterface");
        row("insert into a read-only field", "readOnly", editable, "InsertText", {0, u"ab"_qs, 2}, "AccessDenied");
        row("contents of a read-only field", "readOnly", editable, "SetTextContents", {u"AT Nick"_qs}, "AccessDenied");
        // Copying changes nothing in the field, so being read-only does not stand in its way.
        row("copy from a read-only field", "readOnly", editable, "CopyText", {0, 5}, "gate");
        row("contents", "field", editable, "SetTextContents", {u"AT Nick"_qs}, "bridge");
        // Components and actions.
        row("object at a point", "field", QStringLiteral("org.a11y.atspi.Component"), "GetAccessibleAtPoint",
            {0, 0, 0u}, "gate");
        // The argument has the right type, but 9 names no coordinate system.
        row("extents in no coordinates", "field", QStringLiteral("org.a11y.atspi.Component"), "GetExtents", {9u},
            "InvalidArgs");
        row("extents", "field", QStringLiteral("org.a11y.atspi.Component"), "GetExtents", {0u}, "bridge");
        row("action the object lacks", "button", QStringLiteral("org.a11y.atspi.Action"), "DoAction", {99}, "InvalidArgs");
    }

    // Each message gets its answer; only what the object offers, with the arguments its method
    // takes, reaches the bridge.
    void messages()
    {
        QFETCH(QString, target);
        QFETCH(QString, interface);
        QFETCH(QString, member);
        QFETCH(QVariantList, arguments);
        QFETCH(QString, outcome);
        QFETCH(QVariantList, answer);
        const QDBusMessage reply = call(target, interface, member, arguments);
        QVERIFY2(reply.errorName() != noReply, qPrintable(u"no answer: "_qs + reply.errorMessage()));
        // Looks for this very message, not for any traffic. For GetAll the gate sends the bridge a
        // Get per property, and the row still counts as answered by the gate because GetAll itself
        // is not in the list.
        const bool reached = m_bridge->reached.contains(interface + u'.' + member);
        if (outcome == u"bridge" || outcome == u"gate") {
            QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorName() + u' ' + reply.errorMessage()));
            QCOMPARE(reached, outcome == u"bridge");
        } else {
            QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
            QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.") + outcome);
            QVERIFY(!reply.errorMessage().isEmpty());
            // An action the bridge declines is refused by the gate with a reason, not as a lost object.
            QCOMPARE(reached, member == u"DoAction");
        }
        // Compares only as many values as the row lists: {false, -1} leaves the rest of the
        // extents unchecked. A reply that is too short fails, since value(i) is then invalid.
        for (qsizetype i = 0; i < answer.size(); ++i)
            QCOMPARE(reply.arguments().value(i), answer[i]);
    }

    // All properties of an interface are each one's own answer.
    void allPropertiesAreEachPropertysAnswer()
    {
        const QDBusMessage reply = call(QStringLiteral("table"), properties, QStringLiteral("GetAll"), {table});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QVariantMap values;
        // The map arrives as an undecoded QDBusArgument and has to be read out into a QVariantMap.
        reply.arguments().value(0).value<QDBusArgument>() >> values;
        QStringList names = values.keys();
        names.sort();
        QCOMPARE(names, (QStringList{u"Caption"_qs, u"NColumns"_qs, u"NRows"_qs, u"NSelectedColumns"_qs,
                                     u"NSelectedRows"_qs, u"Summary"_qs}));
        QCOMPARE(values.value(QStringLiteral("NRows")).toString(), QStringLiteral("bridge"));
        // One Get for each of the six names above: the gate puts the answer together from single
        // questions to the bridge.
        QCOMPARE(m_bridge->reached.count(QStringLiteral("org.freedesktop.DBus.Properties.Get")), 6);
    }

    // A cell is named by its place on the bus; a place the table does not hold, by none.
    void cellsByPlace()
    {
        // Asks for the cell and returns just the object path from the reference in the reply.
        const auto cellAt = [this](int row, int column) {
            BusReference reference;
            call(QStringLiteral("table"), table, QStringLiteral("GetAccessibleAt"), {row, column})
                    .arguments()
                    .value(0)
                    .value<QDBusArgument>() >>
                reference;
            return reference.path.path();
        };
        // cell(4) is the cell at row 1, column 1, by the same counting as in messages_data().
        QCOMPARE(cellAt(1, 1), ReaderObjects::pathOf(m_targets->cell(4)));
        // The null path is the accessibility bus's way of saying "no object", so a hole is an
        // ordinary answer and not an error.
        QCOMPARE(cellAt(2, 2), QStringLiteral("/org/a11y/atspi/null"));
        QCOMPARE(cellAt(INT_MAX, 0), QStringLiteral("/org/a11y/atspi/null"));
        QCOMPARE(cellAt(-1, 0), QStringLiteral("/org/a11y/atspi/null"));
    }

    // Edits stay inside the text: a far offset is its end, a long length the text given, never
    // padding; a range past either end is the whole text.
    void editsStayInsideTheText_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QString>("after");
        QTest::newRow("insert at INT_MAX") << u"InsertText"_qs << QVariantList{INT_MAX, u"ab"_qs, 2} << u"hello worldab"_qs;
        QTest::newRow("insert at INT_MIN") << u"InsertText"_qs << QVariantList{INT_MIN, u"ab"_qs, 2} << u"abhello world"_qs;
        // The length may promise more than was sent. Only the two characters of "ab" go in, at
        // offset 5.
        QTest::newRow("insert a length past the text") << u"InsertText"_qs << QVariantList{5, u"ab"_qs, INT_MAX}
                                                        << u"helloab world"_qs;
        // A length shorter than the text counts: just "a" of "abc" is inserted.
        QTest::newRow("insert part of the text") << u"InsertText"_qs << QVariantList{5, u"abc"_qs, 1} << u"helloa world"_qs;
        QTest::newRow("delete everything") << u"DeleteText"_qs << QVariantList{INT_MIN, INT_MAX} << QString();
        // The end lies before the start, so nothing is deleted; the two are not swapped.
        QTest::newRow("delete backwards") << u"DeleteText"_qs << QVariantList{6, 2} << u"hello world"_qs;
        // -1 as the end means the end of the text, so "world" goes and the space before it stays.
        QTest::newRow("cut the end") << u"CutText"_qs << QVariantList{6, -1} << u"hello "_qs;
        QTest::newRow("contents") << u"SetTextContents"_qs << QVariantList{u"AT Nick"_qs} << u"hello world"_qs;
    }

    void editsStayInsideTheText()
    {
        QFETCH(QString, member);
        QFETCH(QVariantList, arguments);
        QFETCH(QString, after);
        // The field is shared by all rows, so each starts by putting back the same text.
        m_targets->field->setText(QStringLiteral("hello world"));
        const QDBusMessage reply = call(QStringLiteral("field"), editable, member, arguments);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        // The stand-in bridge writes nothing: what reaches it leaves the text as it was.
        QCOMPARE(m_targets->field->text(), after);
    }

    // A one-line field's pieces on the bus are its own reading's answers, wherever asked: one
    // reading of each question, which every caller gets alike.
    void piecesAreTheFieldsOwnReading_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<uint>("boundary");
        QTest::addColumn<QAccessible::TextBoundaryType>("type");
        // The bus has separate numbers for the start and the end of a word, sentence or line, and
        // Qt has one type for each pair: 1 and 2 are both WordBoundary. Three methods with seven
        // boundaries make 21 rows.
        const QList<std::pair<uint, QAccessible::TextBoundaryType>> boundaries = {
            {0u, QAccessible::CharBoundary},     {1u, QAccessible::WordBoundary}, {2u, QAccessible::WordBoundary},
            {3u, QAccessible::SentenceBoundary}, {4u, QAccessible::SentenceBoundary}, {5u, QAccessible::LineBoundary},
            {6u, QAccessible::LineBoundary}};
        for (const char *member : {"GetTextBeforeOffset", "GetTextAtOffset", "GetTextAfterOffset"}) {
            for (const auto &[boundary, type] : boundaries)
                QTest::addRow("%s, boundary %u", member, boundary) << QString::fromLatin1(member) << boundary << type;
        }
    }

    void piecesAreTheFieldsOwnReading()
    {
        QFETCH(QString, member);
        QFETCH(uint, boundary);
        QFETCH(QAccessible::TextBoundaryType, type);
        m_targets->field->setText(QStringLiteral("hello world. Second one"));
        m_targets->field->setCursorPosition(8); // -2 asks at the caret
        QAccessibleTextInterface *reading = m_targets->named(u"field"_qs)->textInterface();
        // The text has 23 characters. 5 and 12 are the spaces after "hello" and after the full
        // stop, 6 and 13 begin "world" and the second sentence, 23 is the end and 24 lies one past
        // it.
        for (int offset : {INT_MIN, -2, -1, 0, 3, 5, 6, 12, 13, 23, 24, INT_MAX}) {
            const QDBusMessage reply = call(QStringLiteral("field"), text, member, {offset, boundary});
            QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
            int start = -1;
            int end = -1;
            // The reading is asked directly, without the bus, by the function that matches the
            // member of the message.
            const QString own = member == u"GetTextBeforeOffset" ? reading->textBeforeOffset(offset, type, &start, &end)
                                : member == u"GetTextAtOffset"   ? reading->textAtOffset(offset, type, &start, &end)
                                                                 : reading->textAfterOffset(offset, type, &start, &end);
            // One row asks at twelve offsets, so a failure has to say at which one it happened.
            const QString where = QStringLiteral("at %1").arg(offset);
            QVERIFY2(reply.arguments().value(0).toString() == own, qPrintable(where));
            QVERIFY2(reply.arguments().value(1).toInt() == start, qPrintable(where));
            QVERIFY2(reply.arguments().value(2).toInt() == end, qPrintable(where));
        }
    }

    // A field that takes no input keeps its editable-text interface, and every write to it is
    // refused with an error before it reaches the bridge; the text stays as it was.
    void writesWhileTheFieldTakesNoInput_data()
    {
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QVariantList>("arguments");
        // Two states with five writes each give ten rows.
        for (bool disabled : {false, true}) {
            const char *how = disabled ? "disabled" : "read-only";
            const auto row = [how, disabled](const char *member, const QVariantList &arguments) {
                QTest::addRow("%s, %s", how, member) << disabled << QString::fromLatin1(member) << arguments;
            };
            row("InsertText", {0, u"ab"_qs, 2});
            row("SetTextContents", {u"AT Nick"_qs});
            row("DeleteText", {0, -1});
            row("CutText", {0, 5});
            row("PasteText", {0});
        }
    }

    void writesWhileTheFieldTakesNoInput()
    {
        QFETCH(bool, disabled);
        QFETCH(QString, member);
        QFETCH(QVariantList, arguments);
        QLineEdit *field = m_targets->field;
        field->setText(QStringLiteral("hello world"));
        // Just one of the two obstacles is set per row: a disabled field stays writable and a
        // read-only one stays enabled. That way the reason in the error message can be checked.
        field->setReadOnly(!disabled);
        field->setEnabled(!disabled);
        // A failed check leaves the function at once. The guard still makes the shared field
        // writable again for the rows that follow.
        const auto restore = qScopeGuard([field] {
            field->setReadOnly(false);
            field->setEnabled(true);
        });
        QVERIFY(ReaderObjects::offers(m_targets->named(u"field"_qs), ReaderCalls::Interface::editableText));
        const QDBusMessage reply = call(QStringLiteral("field"), editable, member, arguments);
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
        QVERIFY(reply.errorMessage().contains(disabled ? u"disabled"_qs : u"read-only"_qs));
        // The list must be entirely empty: the gate may not even ask the bridge something else on
        // the way to its refusal.
        QVERIFY(m_bridge->reached.isEmpty());
        QCOMPARE(field->text(), QStringLiteral("hello world"));
    }

private:
    // "root" and "nowhere" are no widgets and get their paths here; any other name has to be known
    // to ReaderTargets.
    QString pathOf(const QString &target) const
    {
        if (target == u"root")
            return ReaderObjects::root;
        if (target == u"nowhere")
            return ReaderObjects::prefix + QStringLiteral("123");
        return ReaderObjects::pathOf(m_targets->named(target));
    }

    // Sends one message and blocks until the reply is there. Errors come back as a message as
    // well, so callers look at type() or errorName().
    QDBusMessage call(const QString &target, const QString &interface, const QString &member,
                      const QVariantList &arguments) const
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Addressed to the connection's own unique name, so the message comes back to the object
        // registered on this same connection.
        QDBusMessage message = QDBusMessage::createMethodCall(bus.baseService(), pathOf(target), interface, member);
        message.setArguments(arguments);
        return bus.call(message, QDBus::Block, answerLimit);
    }

    // The bus connection is given a plain pointer to it and does not own it, so it has to live
    // until cleanupTestCase() unregisters the path.
    std::unique_ptr<StandInBridge> m_bridge;
    std::unique_ptr<ReaderTargets> m_targets;
};

// The targets are widgets, so a full QApplication is needed.
MIRAVEL_TEST_MAIN(TestReaderGate, QApplication)

#include "tst_ReaderGate.moc"

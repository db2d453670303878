// A one-line field as a reader reads and writes it, through its accessible reading: every piece
// it asks for comes at once and is the right one, and every write is the field's own edit, as if
// typed, kept inside the text.
#include "support/TestEnvironment.h"

#include "ui/kit/access/AccessibleLineField.h"

#include <QAccessible>
#include <QApplication>
#include <QIntValidator>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <climits>

Q_DECLARE_METATYPE(QAccessible::TextBoundaryType)

class TestAccessibleLineField final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AccessibleLineField::installForAll(); }

    void pieces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("side"); // -1 before, 0 at, 1 after
        QTest::addColumn<QAccessible::TextBoundaryType>("boundary");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("piece");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        const QString hello = QStringLiteral("hello world");
        const QString city = QStringLiteral("雾城导演");
        QTest::newRow("word at the end") << hello << 0 << QAccessible::WordBoundary << 11 << u"world"_qs << 6 << 11;
        QTest::newRow("word at the caret (-2)") << hello << 0 << QAccessible::WordBoundary << -2 << u"world"_qs << 6 << 11;
        QTest::newRow("word at the end (-1)") << hello << 0 << QAccessible::WordBoundary << -1 << u"world"_qs << 6 << 11;
        QTest::newRow("sentence at the end") << hello << 0 << QAccessible::SentenceBoundary << 11 << hello << 0 << 11;
        QTest::newRow("sentence past the end") << hello << 1 << QAccessible::SentenceBoundary << INT_MAX << QString() << 11
                                               << 11;
        QTest::newRow("Chinese word at 0") << city << 0 << QAccessible::WordBoundary << 0 << u"雾"_qs << 0 << 1;
        QTest::newRow("Chinese sentence at 2") << u"雾城"_qs << 0 << QAccessible::SentenceBoundary << 2 << u"雾城"_qs << 0
                                               << 2;
        QTest::newRow("word before INT_MIN") << hello << -1 << QAccessible::WordBoundary << INT_MIN << QString() << 0 << 0;
        QTest::newRow("line") << hello << 0 << QAccessible::LineBoundary << 3 << hello << 0 << 11;
        QTest::newRow("whole") << city << 0 << QAccessible::NoBoundary << 1 << city << 0 << 4;
    }

    void pieces()
    {
        QFETCH(QString, text);
        QFETCH(int, side);
        QFETCH(QAccessible::TextBoundaryType, boundary);
        QFETCH(int, offset);
        QFETCH(QString, piece);
        QFETCH(int, start);
        QFETCH(int, end);
        QLineEdit field;
        field.setText(text); // the caret at the end, as after typing
        QAccessibleTextInterface *reading = QAccessible::queryAccessibleInterface(&field)->textInterface();
        QVERIFY(reading);
        int from = -1;
        int to = -1;
        const QString got = side < 0   ? reading->textBeforeOffset(offset, boundary, &from, &to)
                            : side > 0 ? reading->textAfterOffset(offset, boundary, &from, &to)
                                       : reading->textAtOffset(offset, boundary, &from, &to);
        QCOMPARE(got, piece);
        QCOMPARE(from, start);
        QCOMPARE(to, end);
    }

    // A password is never read out, in pieces or whole.
    void passwordReadsNothing()
    {
        QLineEdit field;
        field.setEchoMode(QLineEdit::Password);
        field.setText(QStringLiteral("secret"));
        QAccessibleInterface *reading = QAccessible::queryAccessibleInterface(&field);
        int from = -1;
        int to = -1;
        QCOMPARE(reading->textInterface()->textAtOffset(0, QAccessible::NoBoundary, &from, &to), QString());
        QCOMPARE(reading->textInterface()->text(0, -1), QString());
        QCOMPARE(reading->text(QAccessible::Value), QStringLiteral("******"));
        QVERIFY(reading->state().passwordEdit);
    }

    // Writes go through the field's own editing: told as edits, undone as one, limited by its
    // length and validator, never padded out to a far offset.
    void writesAreTheFieldsOwnEdits_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("after");
        QTest::newRow("value set") << 0 << u"AT Nick"_qs;
        QTest::newRow("insert at INT_MAX") << 1 << u"12345AT Nick"_qs;
        QTest::newRow("replace past the end") << 2 << u"12AT Nick"_qs;
        QTest::newRow("delete from INT_MIN") << 3 << QString();
    }

    void writesAreTheFieldsOwnEdits()
    {
        QFETCH(int, how);
        QFETCH(QString, after);
        QLineEdit field;
        field.setText(QStringLiteral("12345"));
        QSignalSpy edited(&field, &QLineEdit::textEdited);
        QAccessibleInterface *reading = QAccessible::queryAccessibleInterface(&field);
        QAccessibleEditableTextInterface *editing = reading->editableTextInterface();
        QVERIFY(editing);
        const QString nick = QStringLiteral("AT Nick");
        switch (how) {
        case 0:
            reading->setText(QAccessible::Value, nick);
            break;
        case 1:
            editing->insertText(INT_MAX, nick);
            break;
        case 2:
            editing->replaceText(2, INT_MAX, nick);
            break;
        default:
            editing->deleteText(INT_MIN, INT_MAX);
        }
        QCOMPARE(field.text(), after);
        QVERIFY(!edited.isEmpty());
        QCOMPARE(edited.last().value(0).toString(), after);
        field.undo();
        QCOMPARE(field.text(), QStringLiteral("12345"));
    }

    void writesKeepTheFieldsLimits()
    {
        QLineEdit field;
        field.setMaxLength(6);
        field.setValidator(new QIntValidator(0, 999999, &field));
        QAccessibleInterface *reading = QAccessible::queryAccessibleInterface(&field);
        reading->editableTextInterface()->insertText(0, QStringLiteral("12345678"));
        QCOMPARE(field.text(), QStringLiteral("123456"));
        reading->setText(QAccessible::Value, QStringLiteral("abc"));
        QCOMPARE(field.text(), QStringLiteral("123456"));
    }

    // A field the user cannot type into offers no writing, and a reader's write leaves it as it is.
    void unwritableFieldsAreNotWritten_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("read-only") << true;
        QTest::newRow("disabled") << false;
    }

    void unwritableFieldsAreNotWritten()
    {
        QFETCH(bool, readOnly);
        QLineEdit field;
        field.setText(QStringLiteral("https://api.example.com"));
        if (readOnly)
            field.setReadOnly(true);
        else
            field.setEnabled(false);
        QAccessibleInterface *reading = QAccessible::queryAccessibleInterface(&field);
        QVERIFY(!reading->editableTextInterface());
        reading->setText(QAccessible::Value, QStringLiteral("x"));
        QCOMPARE(field.text(), QStringLiteral("https://api.example.com"));
        QCOMPARE(reading->state().readOnly, readOnly);
    }

    // A character's place is where the field shows it: later characters further along the line.
    void charactersArePlacedAlongTheLine()
    {
        QLineEdit field;
        field.setText(QStringLiteral("hello world"));
        field.resize(300, 30);
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QAccessibleTextInterface *reading = QAccessible::queryAccessibleInterface(&field)->textInterface();
        const QRect first = reading->characterRect(0);
        const QRect later = reading->characterRect(6);
        QVERIFY(first.isValid() && later.isValid());
        QVERIFY(later.x() > first.right());
        QCOMPARE(later.y(), first.y());
        QVERIFY(reading->characterRect(INT_MAX).isNull());
        QCOMPARE(reading->offsetAtPoint(later.center()), 6);
    }
};

MIRAVEL_TEST_MAIN(TestAccessibleLineField, QApplication)

#include "tst_AccessibleLineField.moc"

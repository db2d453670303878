// A one-line field as a reader reads and writes it, through its accessible reading: every piece
// it asks for comes at once and is the right one, and every write is the field's own edit, as if
// typed, kept inside the text.
#include "support/TestEnvironment.h"

#include "core/Graphemes.h"
#include "ui/kit/access/AccessibleLineField.h"
#include "ui/kit/access/TextRangeReading.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QIntValidator>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>

#include <climits>
#include <cmath>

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

    // A field the user cannot type into keeps its writing listed, so a reader that first meets it
    // so still writes it once it takes input; meanwhile a reader's write leaves it as it is.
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
        QAccessibleEditableTextInterface *editing = reading->editableTextInterface();
        QVERIFY(editing);
        reading->setText(QAccessible::Value, QStringLiteral("x"));
        editing->insertText(0, QStringLiteral("x"));
        editing->replaceText(0, 5, QStringLiteral("x"));
        editing->deleteText(0, -1);
        QCOMPARE(field.text(), QStringLiteral("https://api.example.com"));
        QCOMPARE(reading->state().readOnly, readOnly);
        QCOMPARE(reading->state().disabled, !readOnly);
        field.setReadOnly(false);
        field.setEnabled(true);
        QCOMPARE(reading->editableTextInterface(), editing);
        editing->insertText(0, QStringLiteral("x"));
        QCOMPARE(field.text(), QStringLiteral("xhttps://api.example.com"));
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

    // An empty field, in the application's own font or another, has no place to tell.
    void emptyFieldHasNoPlaces()
    {
        for (bool ownFont : {false, true}) {
            QLineEdit field;
            if (ownFont)
                field.setFont(QFont(QStringLiteral("Monospace"), 20));
            QAccessibleInterface *object = QAccessible::queryAccessibleInterface(&field);
            auto *ranges = dynamic_cast<TextRangeReading *>(object);
            QVERIFY(ranges);
            QVERIFY(object->textInterface()->characterRect(0).isNull());
            QVERIFY(ranges->rangeRect(0, INT_MAX).isNull());
            QVERIFY(ranges->rangeRect(INT_MIN, 0).isNull());
        }
    }

    // Each character of a short text stands where the field lays it out, measured from the caret
    // the field shows; a range covers its characters and nothing more.
    void charactersStandWhereTheFieldLaysThemOut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::newRow("latin, caret at the end") << u"hello world"_qs << -1;
        QTest::newRow("latin, caret inside") << u"hello world"_qs << 4;
        QTest::newRow("kerned pairs") << u"AVAWAYToTaVA"_qs << 3;
        QTest::newRow("chinese and latin") << u"雾城导演 AVATAR 第一"_qs << 0;
        QTest::newRow("emoji") << u"a😀b😀"_qs << -1;
        QTest::newRow("combining mark") << u"ae\u0301x"_qs << 2;
    }

    void charactersStandWhereTheFieldLaysThemOut()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QLineEdit field;
        field.setText(text);
        if (caret >= 0)
            field.setCursorPosition(caret);
        field.resize(400, 30);
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QAccessibleInterface *object = QAccessible::queryAccessibleInterface(&field);
        QAccessibleTextInterface *reading = object->textInterface();
        auto *ranges = dynamic_cast<TextRangeReading *>(object);
        QVERIFY(ranges);
        // The straightforward measure: the whole text laid out once, each place read off it.
        QTextLayout layout(text, field.font());
        QTextOption option;
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        layout.setTextOption(option);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        // Qt's caret rectangle reaches 5 px left of the caret itself.
        const QRect shownCaret = field.inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const qreal origin = field.mapToGlobal(shownCaret.topLeft()).x() + 5 - line.cursorToX(field.cursorPosition());
        QRect united;
        qsizetype start = 0;
        for (qsizetype end : Graphemes::ends(text)) {
            const QRect rect = reading->characterRect(int(start));
            const QString where = QStringLiteral("at %1").arg(start);
            QVERIFY2(std::abs(rect.x() - (origin + line.cursorToX(int(start)))) <= 1, qPrintable(where));
            QVERIFY2(std::abs(rect.width() - (line.cursorToX(int(end)) - line.cursorToX(int(start)))) <= 1, qPrintable(where));
            QCOMPARE(rect.top(), field.mapToGlobal(shownCaret.topLeft()).y());
            QCOMPARE(rect.height(), shownCaret.height());
            // The field itself finds the character from a point early in it.
            QCOMPARE(reading->offsetAtPoint(QPoint(rect.x() + rect.width() / 4, rect.center().y())), int(start));
            // Every unit of a character that takes more than one is that character.
            for (qsizetype unit = start + 1; unit < end; ++unit)
                QCOMPARE(reading->characterRect(int(unit)), rect);
            united |= rect;
            start = end;
        }
        QCOMPARE(ranges->rangeRect(0, int(text.size())), united);
        QCOMPARE(ranges->rangeRect(INT_MIN, INT_MAX), united);
        QCOMPARE(ranges->rangeRect(1, 2), reading->characterRect(1));
        QVERIFY(ranges->rangeRect(3, 3).isNull());
        QVERIFY(ranges->rangeRect(int(text.size()), INT_MAX).isNull());
    }

    // On a field at its limit, the places read off the text measured once are those the font
    // gives each character by measuring the text before it; a reader's range, character and
    // offset questions agree with each other wherever asked.
    void longFieldReadsAsMeasured_data()
    {
        QTest::addColumn<QString>("repeated");
        QTest::newRow("latin with spaces") << u"hello world "_qs;
        QTest::newRow("latin, no spaces, kerned") << u"AVAWAYToTaVAabcdefghij"_qs;
        QTest::newRow("chinese") << u"雾城导演"_qs;
        QTest::newRow("mixed") << u"雾城 AVATAR 第一😀 "_qs;
    }

    void longFieldReadsAsMeasured()
    {
        QFETCH(QString, repeated);
        QLineEdit field;
        field.setMaxLength(32767);
        QString text;
        while (text.size() < 32767)
            text += repeated;
        text.truncate(32767);
        if (text.back().isHighSurrogate())
            text.back() = u'x';
        field.setText(text);
        field.setCursorPosition(0);
        field.resize(400, 30);
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QAccessibleInterface *object = QAccessible::queryAccessibleInterface(&field);
        QAccessibleTextInterface *reading = object->textInterface();
        auto *ranges = dynamic_cast<TextRangeReading *>(object);
        QVERIFY(ranges);
        const QFontMetricsF metrics(field.font());
        const QRect first = reading->characterRect(0);
        for (int at : {1, 12, 63, 64, 65, 1000, 16383, 32700, 32766}) {
            if (text[at].isLowSurrogate())
                --at;
            const QRect rect = reading->characterRect(at);
            const QString where = QStringLiteral("at %1").arg(at);
            // Kerning with the character before may move a character by a pixel or two.
            QVERIFY2(std::abs(rect.x() - first.x() - metrics.horizontalAdvance(text.left(at))) <= 2,
                     qPrintable(where + QStringLiteral(": %1 against %2")
                                            .arg(rect.x() - first.x())
                                            .arg(metrics.horizontalAdvance(text.left(at)))));
            QCOMPARE(reading->offsetAtPoint(QPoint(rect.x() + rect.width() / 4, rect.center().y())), at);
            QCOMPARE(ranges->rangeRect(at, at + 1), rect);
        }
        const QRect last = reading->characterRect(32766);
        QCOMPARE(ranges->rangeRect(0, 32767), first | last);
        QCOMPARE(ranges->rangeRect(0, INT_MAX), first | last);
        QCOMPARE(ranges->rangeRect(1000, 2000), reading->characterRect(1000) | reading->characterRect(1999));
        // The text measured whole is as wide as its places: nothing lost where the text is cut for measuring.
        QVERIFY(std::abs(last.right() + 1 - first.x() - metrics.horizontalAdvance(text)) <= 2);
    }
};

MIRAVEL_TEST_MAIN(TestAccessibleLineField, QApplication)

#include "tst_AccessibleLineField.moc"

/*
 * Checks how TextPieces cuts a text into characters, words, sentences, lines, paragraphs or the
 * whole, seen from an offset. One table names the exact piece and bounds for chosen questions; a
 * second test asks about many offsets in several texts and checks rules instead of fixed answers.
 * Both go through ask(), and the second also calls TextPieces::at to learn where the neighbours
 * must lie. Offsets count UTF-16 units, and a piece runs from its start up to, but not including,
 * its end.
 */
#include "core/TextPieces.h"
#include "support/TestEnvironment.h"

#include <QTest>

#include <climits>

using TextPieces::Unit;

// QTest keeps column values in the meta-type system, so the enum has to be declared to it. The
// macro specializes a Qt template and must stand at global scope.
Q_DECLARE_METATYPE(Unit)

namespace {

using TextPieces::Side;

// Puts the side first, so the table and the loop can pass it as plain data; around() takes the
// offset before the unit.
TextPieces::Piece ask(Side side, const QString &text, int offset, Unit unit)
{
    return TextPieces::around(text, offset, unit, side);
}

// The words lie at 0 to 5 and 6 to 11, with the space at 5; the length is 11.
const QString hello = QStringLiteral("hello world");
const QString city = QStringLiteral("雾城导演");
// The second sentence starts at 11, after the blank at 10, and the text is 15 long.
const QString mixed = QStringLiteral("Hi 雾城, ok. 第二句。");
const QString address = QStringLiteral("https://api.example.com/v1");
// The first line feed is at 3, so the second line starts at 4; the text ends at 16, after the last
// one.
const QString lines = QStringLiteral("第一行\nsecond line\n");

} // namespace

// Stands after the namespace closes because the macro needs global scope; the alias from the
// unnamed namespace is still visible here.
Q_DECLARE_METATYPE(Side)

// The pieces a screen reader asks of a text field around an offset: the reader reads the word
// under the caret, the next sentence, the character before; an offset past either end, -1 (the
// end) and the ends of int included.
class TestTextPieces final : public QObject {
    Q_OBJECT

private slots:
    void pieces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Side>("side");
        QTest::addColumn<Unit>("unit");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("piece");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        // The values are streamed in the order the columns were added; a change to one must be
        // made to the other.
        const auto row = [](const char *name, const QString &text, Side side, Unit unit, int offset, const QString &piece,
                            int start, int end) {
            QTest::newRow(name) << text << side << unit << offset << piece << start << end;
        };
        const auto w = Unit::word;
        // The word the caret has just typed, wherever the caret is said to be.
        row("word at the end", hello, Side::at, w, 11, QStringLiteral("world"), 6, 11);
        row("word at -1", hello, Side::at, w, -1, QStringLiteral("world"), 6, 11);
        row("word past the end", hello, Side::at, w, 12, QStringLiteral("world"), 6, 11);
        row("word at INT_MAX", hello, Side::at, w, INT_MAX, QStringLiteral("world"), 6, 11);
        row("word at the start", hello, Side::at, w, 0, QStringLiteral("hello"), 0, 5);
        row("word at INT_MIN", hello, Side::at, w, INT_MIN, QStringLiteral("hello"), 0, 5);
        // Offset 5 is the space. No word starts there, so the word that ends there is the answer.
        row("word the caret ends", hello, Side::at, w, 5, QStringLiteral("hello"), 0, 5);
        row("word inside", hello, Side::at, w, 8, QStringLiteral("world"), 6, 11);
        row("word before the last", hello, Side::before, w, 11, QStringLiteral("hello"), 0, 5);
        // When there is no such piece the text is empty and both bounds are the offset asked
        // about, here 2.
        row("no word before the first", hello, Side::before, w, 2, QString(), 2, 2);
        row("word after the first", hello, Side::after, w, 0, QStringLiteral("world"), 6, 11);
        // The empty piece sits at the offset after it is brought into the text: INT_MAX becomes
        // 11.
        row("no word after the last", hello, Side::after, w, INT_MAX, QString(), 11, 11);
        // Offset 3 touches neither word, as "ab" ends at 2 and "cd" starts at 4.
        row("between two spaces", QStringLiteral("ab  cd"), Side::at, w, 3, QString(), 3, 3);
        row("word after the spaces", QStringLiteral("ab  cd"), Side::after, w, 3, QStringLiteral("cd"), 4, 6);
        // Chinese: each character a word, as Qt segments it.
        row("Chinese word at the start", city, Side::at, w, 0, QStringLiteral("雾"), 0, 1);
        row("Chinese word at the end", city, Side::at, w, 4, QStringLiteral("演"), 3, 4);
        // Where two words meet, the one that starts at the offset counts as the word there: at 1
        // that is 1 to 2, so the next is 2 to 3.
        row("Chinese word after", city, Side::after, w, 1, QStringLiteral("导"), 2, 3);
        row("Chinese sentence at the end", QStringLiteral("雾城"), Side::at, Unit::sentence, 2, QStringLiteral("雾城"), 0, 2);
        row("Chinese whole", city, Side::at, Unit::whole, 2, city, 0, 4);
        // Mixed text, sentences and words.
        row("mixed first sentence", mixed, Side::at, Unit::sentence, 0, QStringLiteral("Hi 雾城, ok. "), 0, 11);
        row("mixed second sentence", mixed, Side::after, Unit::sentence, 0, QStringLiteral("第二句。"), 11, 15);
        row("mixed sentence at -1", mixed, Side::at, Unit::sentence, -1, QStringLiteral("第二句。"), 11, 15);
        row("mixed sentence before the last", mixed, Side::before, Unit::sentence, -1, QStringLiteral("Hi 雾城, ok. "), 0, 11);
        row("mixed word after Hi", mixed, Side::after, w, 1, QStringLiteral("雾"), 3, 4);
        row("mixed Latin word", mixed, Side::at, w, 8, QStringLiteral("ok"), 7, 9);
        // An address read at -1 and past its end.
        row("address word at -1", address, Side::at, w, -1, QStringLiteral("v1"), 24, 26);
        row("address line at INT_MAX", address, Side::at, Unit::line, INT_MAX, address, 0, 26);
        // The dots inside the address do not end a sentence.
        row("address sentence at -1", address, Side::at, Unit::sentence, -1, address, 0, 26);
        // Characters: the one that starts at the offset; none at the end.
        row("character at the start", hello, Side::at, Unit::character, 0, QStringLiteral("h"), 0, 1);
        // Unlike a word, a character is not looked for to the left of the end.
        row("no character at the end", hello, Side::at, Unit::character, 11, QString(), 11, 11);
        row("character before the end", hello, Side::before, Unit::character, -1, QStringLiteral("d"), 10, 11);
        row("character after the first", hello, Side::after, Unit::character, 0, QStringLiteral("e"), 1, 2);
        row("no character after the last", hello, Side::after, Unit::character, 10, QString(), 10, 10);
        row("Chinese character", city, Side::at, Unit::character, 1, QStringLiteral("城"), 1, 2);
        // The emoji takes two UTF-16 units, 1 and 2, and must not be split into its halves.
        row("character beyond the first plane", QStringLiteral("a😀b"), Side::after, Unit::character, 0,
            QStringLiteral("😀"), 1, 3);
        row("character before one beyond the plane", QStringLiteral("a😀b"), Side::before, Unit::character, 3,
            QStringLiteral("😀"), 1, 3);
        // Lines end after their line feed.
        row("first line", lines, Side::at, Unit::line, 1, QStringLiteral("第一行\n"), 0, 4);
        row("second line", lines, Side::after, Unit::line, 0, QStringLiteral("second line\n"), 4, 16);
        row("line before the second", lines, Side::before, Unit::line, 6, QStringLiteral("第一行\n"), 0, 4);
        // Nothing in an empty text, wherever asked.
        row("empty at", QString(), Side::at, w, 0, QString(), 0, 0);
        row("empty before", QString(), Side::before, Unit::sentence, INT_MAX, QString(), 0, 0);
        row("empty after", QString(), Side::after, Unit::character, -1, QString(), 0, 0);
    }

    void pieces()
    {
        QFETCH(QString, text);
        QFETCH(Side, side);
        QFETCH(Unit, unit);
        QFETCH(int, offset);
        QFETCH(QString, piece);
        QFETCH(int, start);
        QFETCH(int, end);
        const TextPieces::Piece got = ask(side, text, offset, unit);
        // A null QString equals an empty one here, so the rows do not tell the two apart.
        QCOMPARE(got.text, piece);
        QCOMPARE(got.start, start);
        QCOMPARE(got.end, end);
    }

    // Every offset a reader may name, every unit and side: a piece of the text at its own offsets,
    // on the right side of the piece at the offset.
    void everyQuestionIsAnsweredInTheText_data()
    {
        QTest::addColumn<QString>("text");
        // The last text is 20004 units long, mostly one run without a blank, so long input is
        // covered too.
        for (const QString &text : {hello, city, mixed, address, lines, QStringLiteral(" \n "), QStringLiteral("a😀b"),
                                    QString(20000, u'雾') + QStringLiteral(" end")})
            QTest::newRow(qPrintable(text.left(12))) << text;
    }

    void everyQuestionIsAnsweredInTheText()
    {
        QFETCH(QString, text);
        const int length = int(text.size());
        // Both ends and values outside them are listed by hand; the loop below adds at most the
        // first 40 offsets, which keeps the long text affordable. Repeats in short texts do no
        // harm.
        QList<int> offsets{INT_MIN, INT_MAX, -2, -1, length - 1, length, length + 1};
        for (int offset = 0; offset < std::min(length, 40); ++offset)
            offsets << offset;
        for (Unit unit : {Unit::character, Unit::word, Unit::sentence, Unit::line, Unit::paragraph, Unit::whole}) {
            for (int offset : std::as_const(offsets)) {
                const TextPieces::Piece at = TextPieces::at(text, offset, unit);
                for (Side side : {Side::before, Side::at, Side::after}) {
                    const TextPieces::Piece piece = ask(side, text, offset, unit);
                    // Checked before mid() is used, since mid() clips a range that is too long and
                    // takes a length of -1 as the rest of the text.
                    QVERIFY(0 <= piece.start && piece.start <= piece.end && piece.end <= length);
                    QCOMPARE(piece.text, text.mid(piece.start, piece.end - piece.start));
                    // An empty piece only marks an offset, so it has no side to compare.
                    if (piece.text.isEmpty() || at.text.isEmpty())
                        continue;
                    // Touching is allowed: in "hello", the character before offset 1 ends at 1,
                    // where the one at the offset starts.
                    if (side == Side::before)
                        QVERIFY(piece.end <= at.start);
                    if (side == Side::after)
                        QVERIFY(piece.start >= at.end);
                }
            }
        }
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in a source file, and it
// must follow the class.
MIRAVEL_TEST_MAIN(TestTextPieces, QCoreApplication)

#include "tst_TextPieces.moc"

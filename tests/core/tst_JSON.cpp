/*
 * Pins down the rules of the JSON value type: how its readers convert between kinds, how values
 * are built and changed, and which bytes are written and accepted. Readers are lenient and answer
 * a wrong kind with an empty text, false, no number or an empty object, while parsing is strict
 * and throws JSONParseError. The rules meet in the round trips, where written text is parsed again
 * and must give the same value or the same bytes. Comparing, hashing, sharing between copies and
 * conversion to QVariant come last.
 */
#include "core/JSON.h"
#include "support/TestEnvironment.h"

#include <QTest>

#include <cmath>
#include <limits>

// Lets std::optional<qint64> be a column of the integerRule table.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// The text ends at its first zero byte. Malformed text throws out of the calling test, so this
// suits only input known to be valid.
JSON parsed(const char *text)
{
    return JSON::parse(QByteArray(text));
}

} // namespace

class TestJSON final : public QObject {
    Q_OBJECT

private slots:
    void textRule_data()
    {
        QTest::addColumn<JSON>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("3.0") << JSON(3.0) << "3";
        // The sign of a negative zero is dropped, here and in the written bytes.
        QTest::newRow("-0") << JSON(-0.0) << "0";
        QTest::newRow("-42") << JSON(-42.0) << "-42";
        QTest::newRow("2.5") << JSON(2.5) << "2.5";
        QTest::newRow("0.1") << JSON(0.1) << "0.1";
        QTest::newRow("10^15-1") << JSON(999999999999999.0) << "999999999999999";
        QTest::newRow("-(10^15-1)") << JSON(-999999999999999.0) << "-999999999999999";
        // Whole numbers are written out in digits only below 10^15 in size. At the limit itself
        // the double form takes over, so 999999999999999 and 1e+15 are neighbours with different
        // looks.
        QTest::newRow("10^15 in double form") << JSON(1e15) << "1e+15";
        QTest::newRow("nan") << JSON(std::nan("")) << "nan";
        QTest::newRow("inf") << JSON(std::numeric_limits<double>::infinity()) << "inf";
        QTest::newRow("-inf") << JSON(-std::numeric_limits<double>::infinity()) << "-inf";
        QTest::newRow("true") << JSON(true) << "true";
        QTest::newRow("false") << JSON(false) << "false";
        QTest::newRow("string") << JSON("张三") << "张三";
        QTest::newRow("null") << JSON() << "";
        // Objects and arrays have no text of their own. They read as empty, not as their
        // serialized form.
        QTest::newRow("object") << JSON::object() << "";
        QTest::newRow("array") << JSON::array({1}) << "";
    }

    void textRule()
    {
        QFETCH(JSON, value);
        QFETCH(QString, text);
        QCOMPARE(value.stringValue(), text);
        // JSON::object leaves out a null member, so for the null row this reads a key that is not
        // there.
        QCOMPARE(JSON::object({{"k", value}}).text(u"k"), value.isNull() ? QString() : text);
    }

    void integerRule_data()
    {
        QTest::addColumn<JSON>("value");
        QTest::addColumn<std::optional<qint64>>("expected");
        const std::optional<qint64> none;
        QTest::newRow("7.9") << JSON(7.9) << std::optional<qint64>(7);
        // The fraction is cut off towards zero; rounding down would give -8.
        QTest::newRow("-7.9") << JSON(-7.9) << std::optional<qint64>(-7);
        QTest::newRow("text 12.9") << JSON("12.9") << std::optional<qint64>(12);
        QTest::newRow("text -3.7") << JSON("-3.7") << std::optional<qint64>(-3);
        QTest::newRow("text 1e3") << JSON("1e3") << std::optional<qint64>(1000);
        QTest::newRow("text 0x1A") << JSON("0x1A") << std::optional<qint64>(26);
        // Blanks are not trimmed: a number in text form must fill the whole text.
        QTest::newRow("text leading blank") << JSON(" 12") << none;
        QTest::newRow("text trailing blank") << JSON("12 ") << none;
        QTest::newRow("text abc") << JSON("abc") << none;
        QTest::newRow("empty text") << JSON("") << none;
        // Needs exact integer parsing. Read as a double, this text would round up to 2^63, which
        // no longer fits, and would be lost like the row after it.
        QTest::newRow("int64 max text") << JSON("9223372036854775807") << std::optional<qint64>(9223372036854775807LL);
        QTest::newRow("beyond int64") << JSON("9223372036854775808") << none;
        QTest::newRow("nan") << JSON(std::nan("")) << none;
        // Too large for qint64, and casting such a double is undefined behaviour in C++. The range
        // has to be checked before the conversion.
        QTest::newRow("1e300") << JSON(1e300) << none;
        // A bool is not taken as 1, although flag does read a number as a bool.
        QTest::newRow("true") << JSON(true) << none;
        QTest::newRow("null") << JSON() << none;
        QTest::newRow("object") << JSON::object() << none;
    }

    void integerRule()
    {
        QFETCH(JSON, value);
        QFETCH(std::optional<qint64>, expected);
        QCOMPARE(JSON::object({{"k", value}}).integer(u"k"), value.isNull() ? std::nullopt : expected);
        // A missing key gives no value, which a caller can tell from a stored 0.
        QCOMPARE(JSON::object().integer(u"missing"), std::optional<qint64>());
    }

    void flagRule_data()
    {
        QTest::addColumn<JSON>("value");
        QTest::addColumn<bool>("flag");
        QTest::newRow("text true") << JSON("true") << true;
        // Among texts only the exact lower-case "true" counts, so "1" is false while the number 2
        // is true.
        QTest::newRow("text TRUE") << JSON("TRUE") << false;
        QTest::newRow("text 1") << JSON("1") << false;
        QTest::newRow("empty text") << JSON("") << false;
        QTest::newRow("2") << JSON(2) << true;
        QTest::newRow("0") << JSON(0) << false;
        QTest::newRow("-0") << JSON(-0.0) << false;
        QTest::newRow("bool") << JSON(true) << true;
        QTest::newRow("object") << JSON::object({{"a", 1}}) << false;
    }

    void flagRule()
    {
        QFETCH(JSON, value);
        QFETCH(bool, flag);
        QCOMPARE(value.boolValue(), flag);
        QCOMPARE(JSON::object({{"k", value}}).flag(u"k"), flag);
    }

    void listReaders()
    {
        const JSON value = parsed("{\"r\":[1,{\"a\":1},\"x\",{}],\"s\":[1,\"a\",true,{},null],\"o\":5}");
        // rows keeps only the elements that are objects. The number and the text are dropped, the
        // empty object stays, and four elements become two.
        const QList<JSON> rows = value.rows(u"r");
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0], JSON::object({{"a", 1}}));
        // Unlike rows, strings keeps one entry for each element. Those without a text turn into
        // empty entries, so the positions still match the array.
        QCOMPARE(value.strings(u"s"), (QStringList{"1", "a", "true", "", ""}));
        // A member of another kind reads as an empty object, so chained reads need no check in
        // between.
        QCOMPARE(value.obj(u"o"), JSON::object());
        QVERIFY(value.obj(u"o").isObject());
        QVERIFY(value.rows(u"o").isEmpty());
        QVERIFY(parsed("{\"n\":null}").has(u"n"));
        // A null that was parsed is a member, as the line above shows; a null given to
        // JSON::object is never stored.
        QVERIFY(!JSON::object({{"n", JSON()}}).has(u"n"));
        // size counts the members of an object, so an array gives 0 however many elements it has.
        QCOMPARE(parsed("[1,2]").size(), 0);
    }

    void changing()
    {
        JSON value("text");
        // Setting a key on a value that is no object replaces the value: the text is gone, and an
        // object with one member takes its place.
        value.set(QStringLiteral("a"), 1);
        QCOMPARE(value, JSON::object({{"a", 1}}));
        // Setting null removes the key.
        value.set(QStringLiteral("a"), JSON());
        QCOMPARE(value, JSON::object());

        JSON nested = JSON::object();
        // Creates the missing level "a" on the way to "b".
        nested.setIn({"a", "b"}, 1);
        QCOMPARE(nested.serialized(), QByteArray("{\"a\":{\"b\":1}}"));

        // A null in the merged list removes the key, so "a" goes, "b" stays and "c" is added. The
        // value merged into is const here and only the result differs.
        const JSON merged = JSON::object({{"a", 1}, {"b", 2}}).merging({{"a", JSON()}, {"c", 3}});
        QCOMPARE(merged.serialized(), QByteArray("{\"b\":2,\"c\":3}"));
        // A value that is no object counts as an empty one, for merging as for removing below.
        QCOMPARE(JSON(5).merging({{"x", 1}}), JSON::object({{"x", 1}}));
        QCOMPARE(JSON::object({{"a", 1}, {"b", 2}}).removing({"a"}), JSON::object({{"b", 2}}));
        QCOMPARE(JSON("x").removing({"a"}), JSON::object());
    }

    void objectLiteral()
    {
        // In a literal a null is skipped and does not clear an earlier value of the same key,
        // unlike set with null. Of two real values the later one wins.
        QCOMPARE(JSON::object({{"a", 1}, {"a", JSON()}}), JSON::object({{"a", 1}}));
        QCOMPARE(JSON::object({{"a", 1}, {"a", 2}}), JSON::object({{"a", 2}}));
        QCOMPARE(JSON::object({{"a", JSON()}}).size(), 0);
        // A C string literal is text, never a bool.
        QVERIFY(JSON("x").isString());
        // C++ prefers the built-in conversion from pointer to bool over a class conversion to
        // QString. Without a constructor for C strings, "v" would silently become true, inside a
        // literal as well.
        QVERIFY(JSON::object({{"k", "v"}})[u"k"].isString());
    }

    void serialisation_data()
    {
        QTest::addColumn<JSON>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("sorted keys, compact") << JSON::object({{"b", 1}, {"a", JSON::array({true, JSON()})}})
                                              << QByteArray("{\"a\":[true,null],\"b\":1}");
        QTest::newRow("nested keys sorted") << parsed("{\"z\":{\"y\":1,\"x\":2}}") << QByteArray("{\"z\":{\"x\":2,\"y\":1}}");
        // Keys are ordered by UTF-16 unit and not by language: Z is 0x5A, z is 0x7A and é is 0xE9.
        QTest::newRow("UTF-16 order") << JSON::object({{"é", 1}, {"z", 2}, {"Z", 3}})
                                      << QByteArray("{\"Z\":3,\"z\":2,\"\xC3\xA9\":1}");
        QTest::newRow("1.0") << JSON(1.0) << QByteArray("1");
        QTest::newRow("-0") << JSON(-0.0) << QByteArray("0");
        // Written in full although it lies above 10^15, where stringValue changes to the double
        // form. The two rules must not be merged.
        QTest::newRow("2^53-1") << JSON(9007199254740991.0) << QByteArray("9007199254740991");
        QTest::newRow("0.5") << JSON(0.5) << QByteArray("0.5");
        QTest::newRow("slash escaped") << JSON("a/b") << QByteArray("\"a\\/b\"");
        QTest::newRow("controls") << JSON(QString::fromUtf8("\"\\\n\t\x01")) << QByteArray("\"\\\"\\\\\\n\\t\\u0001\"");
        QTest::newRow("emoji raw") << JSON(QString::fromUtf8("\xF0\x9F\x98\x80")) << QByteArray("\"\xF0\x9F\x98\x80\"");
        // Half of a surrogate pair has no UTF-8 form, so U+FFFD is written in its place. Parsing
        // is stricter and refuses such an escape.
        QTest::newRow("lone surrogate replaced") << JSON(QString(QChar(0xD83D))) << QByteArray("\"\xEF\xBF\xBD\"");
        QTest::newRow("Chinese raw") << JSON("中") << QByteArray("\"\xE4\xB8\xAD\"");
        // One NaN at any depth turns the whole document into null, not just the number itself.
        QTest::newRow("NaN anywhere") << JSON::object({{"a", JSON::array({1, std::nan("")})}}) << QByteArray("null");
        QTest::newRow("inf") << JSON(std::numeric_limits<double>::infinity()) << QByteArray("null");
        QTest::newRow("fragment string") << JSON("x") << QByteArray("\"x\"");
    }

    void serialisation()
    {
        QFETCH(JSON, value);
        QFETCH(QByteArray, bytes);
        QCOMPARE(value.serialized(), bytes);
    }

    void parsing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("3") << QByteArray("3") << true;
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("null") << QByteArray("null") << true;
        QTest::newRow("string") << QByteArray("\"x\"") << true;
        QTest::newRow("blanks around") << QByteArray(" \n{\"a\":1}\t") << true;
        QTest::newRow("BOM") << QByteArray("\xEF\xBB\xBF[1]") << true;
        QTest::newRow("escapes") << QByteArray("\"\\u4e2d\\ud83d\\ude00\\/\"") << true;
        QTest::newRow("1,2") << QByteArray("1,2") << false;
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("[1] x") << QByteArray("[1] x") << false;
        QTest::newRow("trailing comma") << QByteArray("[1,]") << false;
        QTest::newRow("leading zero") << QByteArray("01") << false;
        QTest::newRow("lone surrogate") << QByteArray("\"\\ud83d\"") << false;
        // 0xC3 starts a two-byte sequence, but 0x28 cannot continue one.
        QTest::newRow("bad UTF-8") << QByteArray("\"\xC3\x28\"") << false;
        QTest::newRow("raw control") << QByteArray("\"a\nb\"") << false;
        QTest::newRow("unterminated") << QByteArray("{\"a\":") << false;
        // A recursive parser with no depth limit could exhaust the stack on 100000 open brackets.
        // This has to end in an exception.
        QTest::newRow("deep nesting") << QByteArray(100000, '[') << false;
        // Beyond the range of a double, and refused instead of becoming infinity.
        QTest::newRow("overflow") << QByteArray("1e400") << false;
    }

    void parsing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        bool threw = false;
        try {
            // Only success or failure matters here, so the value is dropped. An exception of
            // another type is not caught and fails the test.
            JSON::parse(bytes);
        } catch (const JSONParseError &) {
            threw = true;
        }
        QCOMPARE(!threw, valid);
    }

    void parsedValues()
    {
        QCOMPARE(parsed("3").doubleValue(), std::optional<double>(3));
        QVERIFY(parsed("true").isBool());
        QVERIFY(parsed("null").isNull());
        QCOMPARE(parsed("\"\\u4e2d\\ud83d\\ude00\\/\"").stringValue(), QString::fromUtf8("中😀/"));
        // The last of two equal keys wins, as in an object literal.
        QCOMPARE(parsed("{\"a\":1,\"a\":2}").integer(u"a"), std::optional<qint64>(2));
        // Above 2^53 a double cannot hold each integer. Both sides round to 12345678901234568, so
        // they compare equal.
        QCOMPARE(parsed("12345678901234567").doubleValue(), std::optional<double>(12345678901234567.0));
        QCOMPARE(parsed("-1.5e-3").doubleValue(), std::optional<double>(-0.0015));
        // A U+FEFF inside a string is text, wherever it stands (after an escape too); only one
        // before the whole document is a byte-order mark.
        QCOMPARE(parsed("\"\xEF\xBB\xBF" "a\"").stringValue(), QStringLiteral("\uFEFFa"));
        QCOMPARE(parsed("\"\\n\xEF\xBB\xBF\"").stringValue(), QStringLiteral("\n\uFEFF"));
        QCOMPARE(JSON::parse(JSON(QStringLiteral("/\uFEFF")).serialized()).stringValue(), QStringLiteral("/\uFEFF"));
        // Already in the form the writer uses, with sorted keys, no blanks and an escaped slash;
        // only such a text comes back byte for byte.
        const QByteArray round = "{\"a\":[1,2.5,\"x\\/y\",{\"b\":null}],\"c\":true}";
        QCOMPARE(JSON::parse(round).serialized(), round);
    }

    void equalityAndHash_data()
    {
        QTest::addColumn<JSON>("a");
        QTest::addColumn<JSON>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("0 and -0") << JSON(0.0) << JSON(-0.0) << true;
        // NaN differs from itself, so a value holding one does not even equal its own copy.
        QTest::newRow("NaN") << JSON(std::nan("")) << JSON(std::nan("")) << false;
        QTest::newRow("key order") << parsed("{\"a\":1,\"b\":2}") << JSON::object({{"b", 2}, {"a", 1}}) << true;
        QTest::newRow("array order") << JSON::array({1, 2}) << JSON::array({2, 1}) << false;
        QTest::newRow("number vs text") << JSON(1) << JSON("1") << false;
        QTest::newRow("bool vs number") << JSON(true) << JSON(1) << false;
        QTest::newRow("null") << JSON() << JSON(nullptr) << true;
        QTest::newRow("nested") << parsed("{\"a\":[{\"x\":1,\"y\":[true]}]}") << parsed("{\"a\":[{\"y\":[true],\"x\":1.0}]}") << true;
    }

    void equalityAndHash()
    {
        QFETCH(JSON, a);
        QFETCH(JSON, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        // Equal values must hash alike, while different ones may collide and are not compared. For
        // 0 and -0 this rules out hashing the raw bits, which differ.
        if (equal)
            QCOMPARE(qHash(a, 7), qHash(b, 7));
    }

    void copyIsShared()
    {
        // Copies share their payload: a large value copies in constant time.
        QList<JSON> elements;
        for (int i = 0; i < 100000; ++i)
            elements.append(JSON::object({{"i", i}}));
        const JSON big(elements);
        const JSON copy = big;
        // Compares addresses, not contents: equal contents would also come from a deep copy.
        QCOMPARE(&copy.arrayValue(), &big.arrayValue());
    }

    void distinctKeepsFirst()
    {
        const QList<JSON> rows{JSON::object({{"id", "a"}, {"n", 1}}), JSON::object({{"id", "b"}}),
                               JSON::object({{"id", "a"}, {"n", 2}})};
        // The function gives the key that decides what is a duplicate. The first and third rows
        // share the id "a"; the first is kept, so n stays 1, and the order does not change.
        const QList<JSON> kept = distinct(rows, [](const JSON &row) { return row.id(); });
        QCOMPARE(kept.size(), 2);
        QCOMPARE(kept[0].integer(u"n"), std::optional<qint64>(1));
        QCOMPARE(kept[1].id(), QStringLiteral("b"));
    }

    void foundationValues()
    {
        const JSON value = parsed("{\"a\":[1,2.5,\"x\"],\"b\":true,\"c\":null}");
        QCOMPARE(JSON::from(value.foundationValue()), value);
        // A whole number leaves as a 64-bit integer, not as a double, which the round trip above
        // would not notice.
        QCOMPARE(value[u"a"].arrayValue()[0].foundationValue().metaType().id(), int(QMetaType::LongLong));
    }
};

// The class has Q_OBJECT inside a .cpp file, so the generated .moc has to be included after its
// definition.
MIRAVEL_TEST_MAIN(TestJSON, QCoreApplication)
#include "tst_JSON.moc"

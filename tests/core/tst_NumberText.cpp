/*
 * Checks number parsing and the counting of user-perceived characters against tables of inputs.
 * Both parsers report a refusal as an empty optional, so a row expects either a flag with a value
 * or an optional. The floating-point table is built once per locale name, and its test switches
 * the process locale just around the parse. The grapheme rows go through counting and prefix
 * cutting alike, which must agree on where a cluster ends.
 */
#include "core/Graphemes.h"
#include "core/NumberText.h"
#include "support/TestEnvironment.h"

#include <QTest>

#include <clocale>
#include <cmath>

// Lets the optional pass through addColumn and QFETCH as a column type.
Q_DECLARE_METATYPE(std::optional<qint64>)

// The number rules decide what is sent back to the service, so they must not depend on the
// process locale: every case runs under "C" and again under a comma-decimal locale.
class TestNumberText final : public QObject {
    Q_OBJECT

private:
    void cases()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<double>("value");
        const double inf = std::numeric_limits<double>::infinity();
        for (const QString &locale : {QStringLiteral("C"), QStringLiteral("de_DE.UTF-8")}) {
            auto row = [&](const char *text, bool reads, double value) {
                // The locale goes into the tag so that the same text gives two distinct rows, "C
                // 12" and "de_DE.UTF-8 12".
                QTest::addRow("%s %s", qPrintable(locale), text) << locale << QString::fromUtf8(text) << reads << value;
            };
            row("12", true, 12);
            row("1.5", true, 1.5);
            // A parser that followed the German locale would read this as 1.5.
            row("1,5", false, 0);
            row(" 12", false, 0);
            row("\n12", false, 0);
            row("12 ", false, 0);
            row("0x1A", true, 26);
            row("1e3", true, 1000);
            row("-2.5e-1", true, -0.25);
            row("+7", true, 7);
            row("inf", true, inf);
            row("-Infinity", true, -inf);
            row("abc", false, 0);
            row("", false, 0);
            // Beyond the largest double, about 1.8e308: refused rather than turned into infinity,
            // although a spelled-out "inf" reads. The next row does the same for a value too small
            // to be told from zero.
            row("1e400", false, 0);
            row("1e-400", false, 0);
            row("4e-320", true, 4e-320); // subnormal, not zero
            row("1,000", false, 0);
            row("１２", false, 0); // full-width digits are not ASCII digits
        }
    }

private slots:
    void toDouble_data() { cases(); }

    void toDouble()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(bool, reads);
        QFETCH(double, value);
        if (!std::setlocale(LC_ALL, locale.toUtf8().constData()))
            QSKIP("locale not installed");
        const auto result = NumberText::toDouble(text);
        // Put back before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the comma locale to later tests.
        std::setlocale(LC_ALL, "C");
        QCOMPARE(result.has_value(), reads);
        if (reads)
            QCOMPARE(*result, value);
    }

    void nanReads()
    {
        const auto result = NumberText::toDouble(u"NaN");
        QVERIFY(result && std::isnan(*result));
        // The explicit length keeps the NUL inside the view; a parser that stopped there would
        // read 12.
        QVERIFY(!NumberText::toDouble(QStringView(u"12\0", 3)));
    }

    void toInt64_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("value");
        QTest::newRow("12") << "12" << std::optional<qint64>(12);
        QTest::newRow("-12") << "-12" << std::optional<qint64>(-12);
        QTest::newRow("+0") << "+0" << std::optional<qint64>(0);
        QTest::newRow("max") << "9223372036854775807" << std::optional<qint64>(9223372036854775807LL);
        // Taken from the limits because the literal's digits without the sign exceed the qint64
        // maximum by one.
        QTest::newRow("min") << "-9223372036854775808" << std::optional<qint64>(std::numeric_limits<qint64>::min());
        QTest::newRow("overflow") << "9223372036854775808" << std::optional<qint64>();
        QTest::newRow("blank") << " 12" << std::optional<qint64>();
        QTest::newRow("fraction") << "1.0" << std::optional<qint64>();
        QTest::newRow("sign only") << "-" << std::optional<qint64>();
        QTest::newRow("empty") << "" << std::optional<qint64>();
    }

    void toInt64()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, value);
        QCOMPARE(NumberText::toInt64(text), value);
    }

    void graphemes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("ascii") << "abc" << 3;
        QTest::newRow("Chinese") << "中文" << 2;
        QTest::newRow("combining accent") << QString::fromUtf8("e\u0301") << 1;
        QTest::newRow("family emoji") << QString::fromUtf8("👨‍👩‍👧") << 1;
        QTest::newRow("flag") << QString::fromUtf8("🇨🇳") << 1;
        // After a Devanagari digit, Qt alone splits pairs and marks from their base.
        QTest::newRow("pair after an Indic script") << QString::fromUcs4(U"३𝟎") << 2;
        QTest::newRow("mark after an Indic script") << QString::fromUcs4(U"३4\u0301") << 2;
    }

    void graphemes()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QCOMPARE(Graphemes::count(text), qsizetype(count));
        QCOMPARE(Graphemes::prefix(text, count), text);
        // With one more letter after a single cluster, the prefix must still return the whole
        // cluster, all 8 UTF-16 units of the family emoji for instance.
        if (count == 1)
            QCOMPARE(Graphemes::prefix(text + u'x', 1), text);
    }
};

MIRAVEL_TEST_MAIN(TestNumberText, QCoreApplication)
#include "tst_NumberText.moc"

/*
 * Pins down which texts pass as a phone number or an SMS code, how a phone number is masked, and
 * what JSON a login sends. The first three run as tables: Qt Test calls the slot ending in _data,
 * then the slot of the same name once for each row. Column names and types must therefore match
 * the QFETCH lines, or the test aborts.
 */
#include "core/rules/Validation.h"

#include "support/TestEnvironment.h"

#include <QTest>

class TestValidation final : public QObject {
    Q_OBJECT

private slots:
    void isPhone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        // The rows sit on both sides of the second digit's range: 3 and 9 pass, 0 to 2 fail.
        QTest::newRow("second digit 3") << "13812345678" << true;
        QTest::newRow("second digit 9") << "19900000000" << true;
        QTest::newRow("second digit 0") << "10812345678" << false;
        QTest::newRow("second digit 1") << "11812345678" << false;
        QTest::newRow("second digit 2") << "12812345678" << false;
        QTest::newRow("first digit not 1") << "23812345678" << false;
        QTest::newRow("10 digits") << "1381234567" << false;
        QTest::newRow("12 digits") << "138123456789" << false;
        QTest::newRow("country code") << "+8613812345678" << false;
        QTest::newRow("inner space") << "138 1234 5678" << false;
        QTest::newRow("leading space") << " 13812345678" << false;
        QTest::newRow("trailing space") << "13812345678 " << false;
        // In a regular expression, a plain $ also matches before a final line break, so a pattern
        // ending in it would let this through.
        QTest::newRow("trailing line break") << "13812345678\n" << false;
        QTest::newRow("full-width digits") << "１３８１２３４５６７８" << false;
        // Only the second character is foreign here; a Unicode-aware digit test such as
        // QChar::isDigit would accept it.
        QTest::newRow("arabic-indic digits") << "1٣812345678" << false;
        QTest::newRow("empty") << "" << false;
    }
    void isPhone()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(Validation::isPhone(text), accepted);
    }

    void isSMSCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("six digits") << "123456" << true;
        // The code is text, not a number: read as an integer, 012345 would shrink to five digits.
        QTest::newRow("leading zero") << "012345" << true;
        QTest::newRow("five digits") << "12345" << false;
        QTest::newRow("seven digits") << "1234567" << false;
        QTest::newRow("letter") << "12a456" << false;
        QTest::newRow("surrounding space") << " 123456 " << false;
        QTest::newRow("trailing line break") << "123456\n" << false;
        QTest::newRow("full-width digits") << "１２３４５６" << false;
        QTest::newRow("empty") << "" << false;
    }
    void isSMSCode()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(Validation::isSMSCode(text), accepted);
    }

    void maskedPhone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        QTest::newRow("mobile number") << "13812345678" << "138****5678";
        // Masking asks only for eleven ASCII digits, not for isPhone: second digit 2 fails there,
        // yet 120 and 1111 stay around four stars.
        QTest::newRow("not a mobile number") << "12000001111" << "120****1111";
        QTest::newRow("ten digits") << "1381234567" << "1381234567";
        QTest::newRow("twelve digits") << "138123456789" << "138123456789";
        // Text of another shape comes back unchanged, so a login name stays readable.
        QTest::newRow("account name") << "miravel_user" << "miravel_user";
        QTest::newRow("trailing line break") << "13812345678\n" << "13812345678\n";
        QTest::newRow("full-width digits") << "１３８１２３４５６７８" << "１３８１２３４５６７８";
        QTest::newRow("empty") << "" << "";
    }
    void maskedPhone()
    {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(Validation::maskedPhone(text), masked);
    }

    void loginBodyTakesInputsAsGiven()
    {
        const JSON body = loginBody(QStringLiteral("13812345678"), QStringLiteral("012345"), QString());
        // The null QString must arrive as an empty string, not as JSON null or a missing key.
        QCOMPARE(body, JSON::object({{"phone", "13812345678"}, {"code", "012345"}, {"deviceFingerprint", ""}}));
        QVERIFY(body[u"code"].isString());
        QVERIFY(body.has(u"deviceFingerprint"));
    }
};

MIRAVEL_TEST_MAIN(TestValidation, QCoreApplication)
#include "tst_Validation.moc"

/*
 * Checks how a typed service address is validated, saved as text and read back, and which request
 * paths count as long tasks. Apart from the one on defaults, the tests are table driven: Qt Test
 * runs a slot once for each row that the slot of the same name ending in _data has added.
 * Validation reports a refusal by throwing InputError, so the address tests feed the output of
 * validatedBaseURL and addressText back into each other and look at both ways out.
 */
#include "core/APIConfig.h"
#include "core/Errors.h"
#include "support/TestEnvironment.h"

#include <QRegularExpression>
#include <QTest>

class TestAPIConfig final : public QObject {
    Q_OBJECT

private slots:
    void validatedBaseURL_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("allowHTTP");
        QTest::addColumn<QString>("result"); // empty: refused
        QTest::newRow("blanks and slashes") << "  https://h/api//\n" << false << "https://h/api";
        QTest::newRow("upper-case scheme") << "HTTPS://h/api" << false << "https://h/api";
        QTest::newRow("port kept") << "https://h:8443/api/" << false << "https://h:8443/api";
        QTest::newRow("bare host") << "https://h" << false << "https://h";
        // A lone ? gives QUrl a query that is present but empty. Testing the query text for being
        // empty would miss this row; the lone # below is the same case for fragments.
        QTest::newRow("empty query") << "https://h/api?" << false << "";
        QTest::newRow("query") << "https://h/api?a=1" << false << "";
        QTest::newRow("empty fragment") << "https://h/api#" << false << "";
        QTest::newRow("user and password") << "https://u:p@h" << false << "";
        QTest::newRow("user") << "https://u@h" << false << "";
        // The user name is empty here, so only the presence of the @ tells this address from a
        // valid one.
        QTest::newRow("empty user part") << "https://@h" << false << "";
        QTest::newRow("ftp") << "ftp://h" << false << "";
        QTest::newRow("http") << "http://h" << false << "";
        QTest::newRow("http allowed") << "http://h/api//" << true << "http://h/api";
        QTest::newRow("no scheme") << "h/api" << false << "";
        QTest::newRow("no host") << "https:///api" << false << "";
        QTest::newRow("blank") << "   " << false << "";
        QTest::newRow("empty") << "" << false << "";
        // Qt saves these noncharacters as a text that reads back as another address.
        QTest::newRow("noncharacter U+FFFF in the path") << QStringLiteral("https://h/a\uFFFF") << false << "";
        // Above U+FFFF a character takes two UTF-16 units, here 0xDBBF and 0xDFFF. A check of
        // single QChars would see two surrogates and no noncharacter.
        QTest::newRow("noncharacter U+FFFFF in the path")
            << QStringLiteral("https://h/a") + QString::fromUcs4(U"\U000FFFFF") << false << "";
    }

    void validatedBaseURL()
    {
        QFETCH(QString, text);
        QFETCH(bool, allowHTTP);
        QFETCH(QString, result);
        try {
            const QUrl url = APIConfig::validatedBaseURL(text, allowHTTP);
            QVERIFY2(!result.isEmpty(), qPrintable(url.toString()));
            QCOMPARE(url.toString(), result);
        } catch (const InputError &error) {
            // Reaching the catch with a result in the row means a good address was turned down. A
            // refused one must give the same message whatever the reason was.
            QVERIFY2(result.isEmpty(), "refused a valid address");
            QCOMPARE(error.message(), QStringLiteral("请输入有效的 HTTPS 接口地址"));
        }
    }

    // The text an address is saved in is read back at the next start: it must name the same
    // address again, whatever the user typed encoded.
    void addressTextValidatesAgain_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::newRow("encoded blank") << "https://h/my%20svc/api" << "https://h/my%20svc/api";
        QTest::newRow("encoded percent") << "https://h/a%25b" << "https://h/a%25b";
        QTest::newRow("non-ASCII path") << "https://h/服务" << "https://h/%E6%9C%8D%E5%8A%A1";
        // Host and path are encoded differently: the host becomes Punycode, the path above percent
        // escapes of its UTF-8 bytes.
        QTest::newRow("non-ASCII host") << "https://bücher.example/api" << "https://xn--bcher-kva.example/api";
        QTest::newRow("port") << "https://h:8443/api/" << "https://h:8443/api";
    }
    void addressTextValidatesAgain()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        const QUrl url = APIConfig::validatedBaseURL(typed);
        QCOMPARE(APIConfig::addressText(url), text);
        // Starts from the saved text, not from the typed one, as the next start does. The last
        // comparison shows that saving again does not alter the text.
        const QUrl again = APIConfig::validatedBaseURL(APIConfig::addressText(url));
        QCOMPARE(again, url);
        QCOMPARE(APIConfig::addressText(again), text);
    }

    void longTaskPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("member");
        QTest::newRow("analyze") << "workspace/project/analyze" << true;
        QTest::newRow("leading slash") << "/workspace/project/analyze" << true;
        // Only a leading slash is forgiven. Otherwise the whole path must match, so neither a
        // parent nor a child of a listed path counts.
        QTest::newRow("trailing slash") << "workspace/project/analyze/" << false;
        QTest::newRow("parent") << "workspace/project" << false;
        QTest::newRow("run id") << "workspace/open-gen/agent-runs/42" << false;
        QTest::newRow("agent runs") << "workspace/open-gen/agent-runs" << true;
    }

    void longTaskPaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, member);
        QCOMPARE(APIConfig::isLongTaskPath(path), member);
        // The rows name just two of the listed paths, so this count is what notices an added or
        // removed entry.
        QCOMPARE(APIConfig::longTaskPaths().size(), 7);
    }

    void defaults()
    {
        QVERIFY(APIConfig::validatedBaseURL(APIConfig::defaultBaseURL()).path().endsWith(u"/api"));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(APIConfig::defaultCaptchaID()).hasMatch());
    }
};

MIRAVEL_TEST_MAIN(TestAPIConfig, QCoreApplication)
#include "tst_APIConfig.moc"

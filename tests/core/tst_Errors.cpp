/*
 * Checks how a failure held in a std::exception_ptr is judged: the text shown for it, whether it
 * is uncertain, whether the outcome of a charged write is unknown, and whether it means a lost
 * login. The tables store factories instead of exceptions; the test slot calls the factory and
 * hands the fresh pointer to the function under test. The last test stands apart and covers
 * require, which throws InputError with a message made on demand.
 */
#include "core/Errors.h"
#include "core/JSON.h"
#include "support/TestEnvironment.h"

#include <QTest>

#include <functional>

using ErrorFactory = std::function<std::exception_ptr()>;
Q_DECLARE_METATYPE(ErrorFactory)

namespace {

// E is deduced as the exact exception type, and std::make_exception_ptr copies by that static
// type. Passing a reference to a base class would therefore cut off the derived part, and the
// functions under test would see another type.
template <typename E>
ErrorFactory make(E error)
{
    // The lambda owns a copy of the error, so the row stays usable after the _data slot has
    // returned.
    return [error] { return std::make_exception_ptr(error); };
}

} // namespace

class TestErrors final : public QObject {
    Q_OBJECT

private slots:
    void describeTexts_data()
    {
        QTest::addColumn<ErrorFactory>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("api") << make(APIError(401, QStringLiteral("登录已失效，请重新登录"))) << "登录已失效，请重新登录";
        QTest::newRow("input") << make(InputError(QStringLiteral("接口路径无效"))) << "接口路径无效";
        QTest::newRow("timed out") << make(NetworkError(NetworkError::timedOut)) << "请求超时，请检查网络后重试";
        QTest::newRow("offline") << make(NetworkError(NetworkError::notConnectedToInternet)) << "网络连接已断开，请检查网络";
        QTest::newRow("lost") << make(NetworkError(NetworkError::networkConnectionLost)) << "网络连接已断开，请检查网络";
        QTest::newRow("cancelled") << make(NetworkError(NetworkError::cancelled)) << "请求已取消";
        // Codes without a wording of their own share one text that carries the number, here -1003.
        // Lost and offline above have one wording between them.
        QTest::newRow("host not found") << make(NetworkError(NetworkError::cannotFindHost)) << "网络异常（-1003），请稍后重试";
        QTest::newRow("TLS") << make(NetworkError(NetworkError::secureConnectionFailed)) << "网络异常（-1200），请稍后重试";
        // An APIError with no message must not be shown as a blank; describe gives the general
        // text instead.
        QTest::newRow("empty api message falls through") << make(APIError(500, QString())) << "操作无法完成。";
    }

    void describeTexts()
    {
        QFETCH(ErrorFactory, error);
        QFETCH(QString, text);
        QCOMPARE(describe(error()), text);
    }

    void uncertainty_data()
    {
        QTest::addColumn<ErrorFactory>("error");
        QTest::addColumn<bool>("uncertain");
        QTest::newRow("input") << make(InputError(QStringLiteral("x"))) << false;
        QTest::newRow("api 499") << make(APIError(499, QStringLiteral("x"))) << false;
        QTest::newRow("api 500") << make(APIError(500, QStringLiteral("x"))) << true;
        // The uncertain codes run from 500 to 599 with both ends included; the rows at 499 and 600
        // pin the borders.
        QTest::newRow("api 599") << make(APIError(599, QStringLiteral("x"))) << true;
        QTest::newRow("api 600") << make(APIError(600, QStringLiteral("x"))) << false;
        QTest::newRow("api 401") << make(APIError(401, QStringLiteral("x"))) << false;
        QTest::newRow("api -1") << make(APIError(-1, QStringLiteral("x"))) << false;
        // The kind of error counts here, not just its code: a plain APIError of -1 is certain, an
        // answer that could not be read is not.
        QTest::newRow("unreadable answer") << make(APIError::unreadableAnswer(QStringLiteral("x"))) << true;
        QTest::newRow("time-out") << make(NetworkError(NetworkError::timedOut)) << true;
        QTest::newRow("cancelled") << make(TaskCancelled()) << true;
        // Nothing reached the service.
        QTest::newRow("nothing listens") << make(NetworkError(NetworkError::cannotConnectToHost)) << false;
        QTest::newRow("no trusted connection") << make(NetworkError(NetworkError::secureConnectionFailed)) << false;
    }

    void uncertainty()
    {
        QFETCH(ErrorFactory, error);
        QFETCH(bool, uncertain);
        QCOMPARE(isUncertain(error()), uncertain);
    }

    // The rule of every charged write: a refusal and a request that never left are known outcomes;
    // whatever may have been taken behind a gateway, a lost connection or a wait that ran out is not.
    void outcomeUnknown_data()
    {
        QTest::addColumn<ErrorFactory>("error");
        QTest::addColumn<bool>("unknown");
        QTest::newRow("input") << make(InputError(QStringLiteral("x"))) << false;
        // This rule is narrower than isUncertain. Of the HTTP statuses in this table only 502 and
        // 504 leave the outcome unknown; 500 and 503 count as refusals.
        QTest::newRow("HTTP 500") << make(APIError::httpStatus(500, QStringLiteral("x"))) << false;
        QTest::newRow("HTTP 502") << make(APIError::httpStatus(502, QStringLiteral("x"))) << true;
        QTest::newRow("HTTP 503") << make(APIError::httpStatus(503, QStringLiteral("x"))) << false;
        QTest::newRow("HTTP 504") << make(APIError::httpStatus(504, QStringLiteral("x"))) << true;
        // The same number as the HTTP 502 row with the opposite result. An error must remember
        // whether it came from httpStatus, since the code alone cannot decide.
        QTest::newRow("service code 502") << make(APIError(502, QStringLiteral("x"))) << false;
        QTest::newRow("unreadable answer") << make(APIError::unreadableAnswer(QStringLiteral("x"))) << true;
        QTest::newRow("time-out") << make(NetworkError(NetworkError::timedOut)) << true;
        QTest::newRow("connection lost") << make(NetworkError(NetworkError::networkConnectionLost)) << true;
        QTest::newRow("host not found") << make(NetworkError(NetworkError::cannotFindHost)) << false;
        QTest::newRow("nothing listens") << make(NetworkError(NetworkError::cannotConnectToHost)) << false;
        QTest::newRow("no trusted connection") << make(NetworkError(NetworkError::secureConnectionFailed)) << false;
    }

    void outcomeUnknown()
    {
        QFETCH(ErrorFactory, error);
        QFETCH(bool, unknown);
        QCOMPARE(isOutcomeUnknown(error()), unknown);
    }

    void unauthorized_data()
    {
        QTest::addColumn<qint64>("code");
        QTest::addColumn<bool>("unauthorized");
        QTest::newRow("401") << qint64(401) << true;
        // Two codes mean a lost login, 401 and 1006. Their neighbours 403 and 1005 keep the check
        // from growing into a range.
        QTest::newRow("1006") << qint64(1006) << true;
        QTest::newRow("403") << qint64(403) << false;
        QTest::newRow("1005") << qint64(1005) << false;
        QTest::newRow("-1") << qint64(-1) << false;
    }

    void unauthorized()
    {
        QFETCH(qint64, code);
        QFETCH(bool, unauthorized);
        QCOMPARE(APIError(code, QStringLiteral("x")).isUnauthorized(), unauthorized);
        // The free function gets only a std::exception_ptr and has to find the APIError inside it;
        // its answer must agree with the member's.
        QCOMPARE(isUnauthorized(std::make_exception_ptr(APIError(code, QStringLiteral("x")))), unauthorized);
    }

    void requireBuildsMessageOnlyWhenNeeded()
    {
        int built = 0;
        // Counts its own calls, which shows when require asks for the text.
        auto message = [&] {
            ++built;
            return QStringLiteral("需要填写");
        };
        require(true, message);
        QCOMPARE(built, 0);
        try {
            require(false, message);
            QFAIL("require did not throw");
        } catch (const InputError &error) {
            QCOMPARE(error.message(), QStringLiteral("需要填写"));
        }
        // Still exactly one: the passing call built nothing and the failing call built the text
        // once.
        QCOMPARE(built, 1);
    }
};

MIRAVEL_TEST_MAIN(TestErrors, QCoreApplication)
#include "tst_Errors.moc"

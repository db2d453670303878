/*
 * Runs the sign-in screen on a store whose network is a fake service. A typical test registers
 * replies on the fixture's service first, builds the view, acts through text fields, clicks or
 * keys, waits until the store is idle, and then compares widgets, store state and the requests the
 * service recorded. Time comes from the fixture's clock, so the SMS countdown is stepped instead
 * of waited for. The captcha is passed by handing a result to the sheet's coordinator, with a
 * plain widget in place of the page. Slots ending in _data supply the rows for the slot of the
 * same name.
 */
#include "support/StoreFixture.h"
#include "support/TestPageContext.h"
#include "support/TestEnvironment.h"

#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/theme/Theme.h"
#include "ui/shell/captcha/CaptchaCoordinator.h"
#include "ui/shell/captcha/CaptchaSheet.h"
#include "ui/shell/DigitFilter.h"
#include "ui/shell/LoginView.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/RootView.h"
#include "ui/shell/SmsCountdown.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Satisfies the phone rule that sending a code and signing in both depend on. 12000000000 has the
// same length but breaks the rule at its second digit, so the tests use it as the counterexample.
const QString validPhone = QStringLiteral("13800000000");
// Recorded requests are looked up by full path, with /api in front, while replies are registered
// without that prefix, as in "auth/send-phone-code".
const QString sendCodePath = QStringLiteral("/api/auth/send-phone-code");
const QString loginPath = QStringLiteral("/api/auth/phone-login");

// The captcha page without the web engine: a plain widget; tests speak for the page through
// the sheet's coordinator.
CaptchaSheet::ViewFactory standInPage()
{
    // The parent handed in owns the widget, so the tests never delete it themselves.
    return [](const QString &, CaptchaCoordinator *, QWidget *parent) -> QWidget * { return new QWidget(parent); };
}

// Registers the replies for signing in, for the loads that follow and for signing out. Call it
// before the sign-in starts. A test that wants another answer for one of these paths registers it
// afterwards, as returnKeys() does with a held login reply.
void answerSignIn(StoreFixture &fixture, const QString &token)
{
    fixture.answerWorkspaceLoads();
    fixture.service().on("POST", QStringLiteral("auth/phone-login"),
                         FakeReply::envelope(JSON::object({{"token", token}, {"user", JSON::object({{"nickname", "林一"}})}})));
    fixture.service().on("GET", QStringLiteral("auth/profile"), FakeReply::envelope(JSON::object({{"nickname", "林一"}})));
    fixture.service().on("GET", QStringLiteral("team/list"), FakeReply::envelope(JSON::object({{"list", JSON::array()}})));
    fixture.service().on("POST", QStringLiteral("auth/logout"), FakeReply::envelope(JSON::object()));
}

// Runs the event loop, deferred deletions included, until the object is gone.
template <typename T>
bool deleted(const QPointer<T> &object)
{
    // A deleteLater() posted during a test may not be delivered by a nested wait, because Qt ties
    // such events to the loop level they were posted from. Sending them explicitly on each poll
    // removes that dependency, and the QPointer turns null once the object is destroyed.
    return StoreFixture::waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return object.isNull();
    });
}

} // namespace

// QtTest runs the private slots one after another. Each test that needs a store builds its own
// StoreFixture, so no replies, clock or requests carry over from one test to the next.
class TestLoginView final : public QObject {
    Q_OBJECT

private slots:
    void digitFilter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("expected");
        // The order matters: the text has 13 characters, and cutting to 11 first would leave "138
        // 0000-00", which holds only nine digits.
        QTest::newRow("blanks and hyphens dropped before the cut")
            << QStringLiteral("138 0000-0000") << 11 << QStringLiteral("13800000000");
        QTest::newRow("letters and punctuation dropped") << QStringLiteral("a1b2,c3.") << 6 << QStringLiteral("123");
        QTest::newRow("15 digits keep the first 11") << QStringLiteral("138000000001234") << 11 << validPhone;
        QTest::newRow("7 digits keep the first 6") << QStringLiteral("1234567") << 6 << QStringLiteral("123456");
        // Digits are kept as typed and not converted to ASCII. Whether they make a usable phone
        // number is decided later, by the rule that countdown() and
        // storeRefusesWhatTheRulesReject() exercise.
        QTest::newRow("full-width digits kept")
            << QStringLiteral("１３８ ００００") << 11 << QStringLiteral("１３８００００");
        QTest::newRow("other scripts' digits kept") << QStringLiteral("٣٤-५") << 6 << QStringLiteral("٣٤५");
        // Each of these digits takes two UTF-16 units in a QString. The limit of 6 therefore has
        // to keep 12 units; a cut by QString length would leave three digits.
        QTest::newRow("supplementary-plane digits count once")
            << QString::fromUcs4(U"𝟏𝟐𝟑𝟒𝟓𝟔𝟕") << 6 << QString::fromUcs4(U"𝟏𝟐𝟑𝟒𝟓𝟔");
        // The combining accent stays with the 4 before it and uses up none of the limit. Without
        // the A, six digits remain: three Indic ones, the mathematical zero, the accented 4 and
        // the 5. Counting the accent separately would make seven and lose the final 5.
        QTest::newRow("digits after an Indic digit stay whole")
            << QString::fromUcs4(U"١٢३A𝟎4\u03015") << 6 << QString::fromUcs4(U"١٢३𝟎4\u03015");
        QTest::newRow("nothing numeric") << QStringLiteral("abc -") << 11 << QString();
        QTest::newRow("empty") << QString() << 11 << QString();
    }

    void digitFilter()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QTEST(DigitFilter::filtered(text, limit), "expected");
    }

    // setText() stands in for a paste: the whole string arrives in one change, unlike typing. The
    // first text holds 14 digits and is cut to 11, the second holds seven and is cut to 6.
    void fieldsFilterWhatIsPasted()
    {
        StoreFixture fixture;
        LoginView login(&fixture.store());
        login.phoneField()->setText(QStringLiteral("138 0000 0000 999"));
        QCOMPARE(login.phoneField()->text(), validPhone);
        login.codeField()->setText(QStringLiteral("12-34 567"));
        QCOMPARE(login.codeField()->text(), QStringLiteral("123456"));
    }

    void countdown_data()
    {
        QTest::addColumn<qint64>("deadlineFromNow");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("enabled");
        // countdown() adds the same fixed time back, so for these rows the deadline comes out as
        // exactly AppStore::distantPast, the value the store holds when no countdown is due.
        const qint64 past = AppStore::distantPast - 1'700'000'000'000;
        QTest::newRow("never requested") << past << false << validPhone << "获取验证码" << true;
        QTest::newRow("just requested") << qint64(60000) << false << validPhone << "60 秒" << false;
        // Remaining time is rounded up to whole seconds: 59001 ms shows 60, 59000 ms shows 59 and
        // 1 ms still shows 1. The button therefore never reads zero; at 0 ms it goes straight back
        // to its request title.
        QTest::newRow("part of a second rounds up") << qint64(59001) << false << validPhone << "60 秒" << false;
        QTest::newRow("59 s") << qint64(59000) << false << validPhone << "59 秒" << false;
        QTest::newRow("last second") << qint64(1) << false << validPhone << "1 秒" << false;
        QTest::newRow("deadline now") << qint64(0) << false << validPhone << "获取验证码" << true;
        QTest::newRow("deadline passed") << qint64(-1) << false << validPhone << "获取验证码" << true;
        // Being busy or having an unusable phone disables the button but leaves the title alone.
        // Only remaining seconds change the title.
        QTest::newRow("busy") << past << true << validPhone << "获取验证码" << false;
        QTest::newRow("phone breaks the rule") << past << false << "12000000000" << "获取验证码" << false;
        // Eleven full-width digits get through the field's filter, yet they don't satisfy the
        // phone rule here.
        QTest::newRow("full-width phone") << past << false << "１３８００００００００" << "获取验证码" << false;
    }

    void countdown()
    {
        QFETCH(qint64, deadlineFromNow);
        QFETCH(bool, busy);
        QFETCH(QString, phone);
        // An arbitrary fixed instant. The functions under test take the time as an argument, so
        // the result doesn't depend on when the test runs.
        const qint64 now = 1'700'000'000'000;
        const qint64 remaining = SmsCountdown::remainingSeconds(now + deadlineFromNow, now);
        QTEST(SmsCountdown::title(remaining), "title");
        QTEST(SmsCountdown::canRequest(remaining, busy, phone), "enabled");
    }

    // The screen's own button over the store's clock: a code request, then time passing.
    void sendCodeButtonCountsDown()
    {
        StoreFixture fixture;
        fixture.service().on("POST", QStringLiteral("auth/send-phone-code"), FakeReply::envelope(JSON::object()));
        LoginView login(&fixture.store());
        QPushButton *button = login.sendCodeButton();
        QCOMPARE(button->text(), QStringLiteral("获取验证码"));
        // With no countdown running, the empty phone field alone keeps the button disabled.
        QVERIFY(!button->isEnabled());
        login.phoneField()->setText(validPhone);
        QVERIFY(button->isEnabled());

        // Calls the store directly, which skips the captcha sheet;
        // verifiedCaptchaRequestsTheCode() covers that route.
        fixture.store().sendCode(validPhone, QStringLiteral("tok"));
        QVERIFY(!button->isEnabled()); // busy
        QVERIFY(StoreFixture::waitFor([&] { return !fixture.store().busy(); }));
        QCOMPARE(button->text(), QStringLiteral("60 秒"));
        QVERIFY(!button->isEnabled());
        const struct {
            qint64 after;
            const char *title;
        } steps[] = {{500, "60 秒"}, {1000, "59 秒"}, {59'999, "1 秒"}, {60'000, "获取验证码"}};
        // The steps are offsets from this one instant and don't add up. After 500 ms there are
        // 59500 ms left, which rounds up to 60; after 59999 ms one is left, which shows as 1; at
        // 60000 the countdown is over.
        const qint64 start = fixture.clock();
        for (const auto &step : steps) {
            fixture.setClock(start + step.after);
            // Moving the fixture's clock doesn't repaint anything by itself. tick() makes the view
            // read the clock again, so it has to follow each setClock().
            login.tick();
            QCOMPARE(button->text(), QString::fromUtf8(step.title));
        }
        QVERIFY(button->isEnabled());
    }

    // The service refuses inside its envelope, with code 4001 and a message. That message becomes
    // the store's error, and since no deadline is set, the user can ask again at once.
    void failedCodeRequestStartsNoCountdown()
    {
        StoreFixture fixture;
        fixture.service().on("POST", QStringLiteral("auth/send-phone-code"),
                             FakeReply::envelope(JSON(), 4001, QStringLiteral("发送过于频繁")));
        LoginView login(&fixture.store());
        login.phoneField()->setText(validPhone);
        fixture.store().sendCode(validPhone, QStringLiteral("tok"));
        QVERIFY(StoreFixture::waitFor([&] { return !fixture.store().busy(); }));
        QCOMPARE(fixture.store().error(), QStringLiteral("发送过于频繁"));
        QCOMPARE(login.sendCodeButton()->text(), QStringLiteral("获取验证码"));
        QVERIFY(login.sendCodeButton()->isEnabled());
    }

    void signInEnabledByLengths_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("both full") << validPhone << "123456" << true;
        QTest::newRow("code of five") << validPhone << "12345" << false;
        QTest::newRow("phone of ten") << "1380000000" << "123456" << false;
        // The button looks at lengths only, so a full-length number that breaks the rule still
        // enables it. Such input is refused by the store, with a message the user can read,
        // instead of leaving a dead button without explanation.
        QTest::newRow("phone breaking the rule") << "12000000000" << "123456" << true;
        QTest::newRow("full-width digits") << "１３８００００００００" << "１２３４５６" << true;
    }

    void signInEnabledByLengths()
    {
        QFETCH(QString, phone);
        QFETCH(QString, code);
        StoreFixture fixture;
        LoginView login(&fixture.store());
        login.phoneField()->setText(phone);
        login.codeField()->setText(code);
        QTEST(login.signInButton()->isEnabled(), "enabled");
        QCOMPARE(login.signInButton()->text(), QStringLiteral("登录 / 注册"));
    }

    // Full fields that break the rules reach the store, which refuses without a request.
    void storeRefusesWhatTheRulesReject_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::newRow("second digit 2") << "12000000000" << "123456";
        QTest::newRow("full-width digits") << "１３８００００００００" << "１２３４５６";
    }

    void storeRefusesWhatTheRulesReject()
    {
        QFETCH(QString, phone);
        QFETCH(QString, code);
        StoreFixture fixture;
        LoginView login(&fixture.store());
        login.phoneField()->setText(phone);
        login.codeField()->setText(code);
        // The click has an effect only because the button is enabled by length. A disabled button
        // would swallow it, and the wait for the error below would time out.
        QTest::mouseClick(login.signInButton(), Qt::LeftButton);
        QVERIFY(StoreFixture::waitFor([&] { return fixture.store().error().has_value(); }));
        // One message covers both rows, whether the phone or the code is at fault.
        QCOMPARE(fixture.store().error(), QStringLiteral("请输入手机号和六位验证码"));
        QVERIFY(fixture.service().requests().isEmpty());
    }

    // Follows Return from the phone field to the code field and into a sign-in that is held open,
    // then failed, so that the busy state can be examined at leisure.
    void returnKeys()
    {
        StoreFixture fixture;
        answerSignIn(fixture, QStringLiteral("tok"));
        // Replaces the login reply that answerSignIn() registered. The request now stays
        // unanswered until release(), which keeps the store busy for the checks below.
        fixture.service().on("POST", QStringLiteral("auth/phone-login"), FakeReply::held());
        LoginView login(&fixture.store());
        login.show();
        // QApplication::focusWidget() is null unless one of the application's windows is active,
        // so the focus checks below depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&login));
        // The view puts the focus into the phone field itself. The comparison is retried because
        // focus may arrive slightly after activation.
        QTRY_COMPARE(QApplication::focusWidget(), login.phoneField());

        // Return in the phone field moves on only for a valid number.
        login.phoneField()->setText(QStringLiteral("12000000000"));
        QTest::keyClick(login.phoneField(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), login.phoneField());
        login.phoneField()->setText(validPhone);
        QTest::keyClick(login.phoneField(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), login.codeField());

        // Return in the code field signs in with six digits only, once.
        login.codeField()->setText(QStringLiteral("12345"));
        QTest::keyClick(login.codeField(), Qt::Key_Return);
        // There is no signal for a request that isn't made, so the event loop gets 50 ms in which
        // a wrong one would show up.
        QTest::qWait(50);
        QVERIFY(fixture.service().requests().isEmpty());
        login.codeField()->setText(QStringLiteral("123456"));
        QTest::keyClick(login.codeField(), Qt::Key_Return);
        QVERIFY(StoreFixture::waitFor([&] { return fixture.service().heldCount() == 1; }));
        QVERIFY(fixture.store().busy());
        // While busy, the button's own text is empty and a child label carries the waiting text,
        // so both have to be checked.
        QCOMPARE(login.signInButton()->text(), QString());
        QVERIFY(login.signInButton()->findChild<QLabel *>()->isVisible());
        QCOMPARE(login.signInButton()->findChild<QLabel *>()->text(), QStringLiteral("请稍候…"));
        QVERIFY(!login.signInButton()->isEnabled());
        QVERIFY(!login.sendCodeButton()->isEnabled());
        // A second Return while the first sign-in is pending must be ignored. The recorded count
        // staying at 1 proves it.
        QTest::keyClick(login.codeField(), Qt::Key_Return);
        QTest::qWait(50);
        QCOMPARE(fixture.service().requestsTo(loginPath).size(), 1);
        // Ends the held request with a server failure, which is what lets the store leave its busy
        // state.
        fixture.service().release(FakeReply::httpStatus(500));
        QVERIFY(StoreFixture::waitFor([&] { return !fixture.store().busy(); }));
        // A failure keeps what was typed.
        QCOMPARE(login.phoneField()->text(), validPhone);
        QCOMPARE(login.codeField()->text(), QStringLiteral("123456"));
        QCOMPARE(login.signInButton()->text(), QStringLiteral("登录 / 注册"));
    }

    // The page's token closes the sheet and becomes the code request for the phone typed.
    void verifiedCaptchaRequestsTheCode()
    {
        StoreFixture fixture;
        fixture.service().on("POST", QStringLiteral("auth/send-phone-code"), FakeReply::envelope(JSON::object()));
        LoginView login(&fixture.store());
        QString pageID;
        // Takes the place of standInPage() here in order to record which captcha ID the sheet
        // passes to its page.
        login.setCaptchaViewFactory([&pageID](const QString &id, CaptchaCoordinator *, QWidget *parent) -> QWidget * {
            pageID = id;
            return new QWidget(parent);
        });
        login.show();
        QTest::mouseClick(login.sendCodeButton(), Qt::LeftButton);
        QVERIFY(!login.captchaSheet()); // no valid phone: nothing opens
        login.phoneField()->setText(validPhone);
        QTest::mouseClick(login.sendCodeButton(), Qt::LeftButton);
        QPointer<CaptchaSheet> sheet = login.captchaSheet();
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(pageID, fixture.store().captchaID());

        // Set when the service receives the request, so it captures the order of events: the sheet
        // must already be hidden or destroyed by then. It starts out false, so a request that
        // never arrives fails the check as well.
        bool closedBeforeRequest = false;
        connect(&fixture.service(), &FakeService::requestReceived, this,
                [&] { closedBeforeRequest = !sheet || !sheet->isVisible(); });
        sheet->coordinator()->receive(CaptchaCoordinator::Channel::verified, QJsonValue(QStringLiteral("tok")), true);
        // The sheet closes within receive() but is deleted later, which is why it can still be
        // used on this line and the next.
        QVERIFY(!sheet->isVisible());
        // A coordinator passes on one result only. This second token must not cause another
        // request, and the body compared below still carries "tok".
        sheet->coordinator()->receive(CaptchaCoordinator::Channel::verified, QJsonValue(QStringLiteral("tok2")), true);
        // An idle store alone would also be true if no request had been made; the notice shows
        // that one was answered.
        QVERIFY(StoreFixture::waitFor([&] { return !fixture.store().busy() && fixture.store().notice(); }));
        QVERIFY(closedBeforeRequest);
        const QList<RecordedRequest> requests = fixture.service().requestsTo(sendCodePath);
        QCOMPARE(requests.size(), 1);
        // The whole body is compared, so an additional field would fail the test too.
        QCOMPARE(requests.first().json(), JSON::object({{"phone", validPhone}, {"captchaValidate", "tok"}}));
        QCOMPARE(fixture.store().notice(), QStringLiteral("验证码已发送"));
        QCOMPARE(login.sendCodeButton()->text(), QStringLiteral("60 秒"));
        QVERIFY(!login.sendCodeButton()->isEnabled());
        QVERIFY(deleted(sheet)); // deleted once closed
    }

    // Keys alone: the phone, Tab to "获取验证码", Space, the captcha passed; the focus waits in the
    // code field, where the code is typed and Return signs in.
    void keyboardUserGoesOnToTheCode()
    {
        StoreFixture fixture;
        answerSignIn(fixture, QStringLiteral("tok"));
        fixture.service().on("POST", QStringLiteral("auth/send-phone-code"), FakeReply::envelope(JSON::object()));
        LoginView login(&fixture.store());
        login.setCaptchaViewFactory(standInPage());
        login.show();
        QVERIFY(QTest::qWaitForWindowActive(&login));
        QTRY_COMPARE(QApplication::focusWidget(), login.phoneField());
        QTest::keyClicks(login.phoneField(), validPhone);
        // Two Tabs are needed because one other stop lies between the phone field and the button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), login.sendCodeButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QPointer<CaptchaSheet> sheet = login.captchaSheet();
        QVERIFY(sheet && sheet->isVisible());
        sheet->coordinator()->receive(CaptchaCoordinator::Channel::verified, QJsonValue(QStringLiteral("tok")), true);
        QVERIFY(StoreFixture::waitFor([&] { return fixture.store().notice().has_value(); }));
        // The window's focus, which it takes back with the keyboard once the sheet is gone.
        QCOMPARE(login.focusWidget(), login.codeField());
        // Keys go to the window's remembered focus widget directly, so the test needn't wait for
        // the window to become active again after the sheet.
        QTest::keyClicks(login.focusWidget(), QStringLiteral("123456"));
        QTest::keyClick(login.focusWidget(), Qt::Key_Return);
        QVERIFY(StoreFixture::waitFor([&] { return !fixture.service().requestsTo(loginPath).isEmpty(); }));
        QCOMPARE(fixture.service().requestsTo(loginPath).first().json().text(u"code"), QStringLiteral("123456"));
    }

    void failedCaptchaRaisesTheError()
    {
        StoreFixture fixture;
        LoginView login(&fixture.store());
        login.setCaptchaViewFactory(standInPage());
        login.show();
        login.phoneField()->setText(validPhone);
        QTest::mouseClick(login.sendCodeButton(), Qt::LeftButton);
        QPointer<CaptchaSheet> sheet = login.captchaSheet();
        QVERIFY(sheet);
        const QString text = QStringLiteral("验证初始化失败，请检查业务 ID 与域名配置");
        // The text a page reports reaches the store's error unchanged, for the user to read.
        sheet->coordinator()->receive(CaptchaCoordinator::Channel::failed, QJsonValue(text), true);
        // A failure counts as the one result too, so a token arriving after it is dropped and no
        // code is requested.
        sheet->coordinator()->receive(CaptchaCoordinator::Channel::verified, QJsonValue(QStringLiteral("tok")), true);
        QVERIFY(!sheet->isVisible());
        QCOMPARE(fixture.store().error(), text);
        QTest::qWait(50);
        QVERIFY(fixture.service().requests().isEmpty());

        // Reopening builds a fresh page and coordinator.
        QVERIFY(deleted(sheet));
        // The old sheet has been destroyed by now, so captchaSheet() can only return the new one.
        // Its coordinator must start with nothing delivered, or it would ignore the result of the
        // second attempt.
        QTest::mouseClick(login.sendCodeButton(), Qt::LeftButton);
        QVERIFY(login.captchaSheet());
        QVERIFY(!login.captchaSheet()->coordinator()->delivered());
    }

    void escapeClosesTheSheetsWithoutRequests()
    {
        StoreFixture fixture;
        LoginView login(&fixture.store());
        login.setCaptchaViewFactory(standInPage());
        login.show();
        login.phoneField()->setText(validPhone);
        QTest::mouseClick(login.sendCodeButton(), Qt::LeftButton);
        QPointer<CaptchaSheet> captcha = login.captchaSheet();
        QVERIFY(captcha && captcha->isVisible());
        QTest::keyClick(captcha, Qt::Key_Escape);
        // Closing may already have destroyed the sheet, so a null pointer counts as closed.
        QVERIFY(!captcha || !captcha->isVisible());

        QTest::mouseClick(login.settingsLink(), Qt::LeftButton);
        QPointer<SheetDialog> settings = login.settingsSheet();
        QVERIFY(settings && settings->isVisible());
        QTest::keyClick(settings, Qt::Key_Escape);
        QVERIFY(!settings || !settings->isVisible());

        QTest::qWait(50);
        QVERIFY(fixture.service().requests().isEmpty());
        // Cancelling isn't a failure: no error is raised, and leaving the settings sheet with
        // Escape keeps the API address as it was.
        QCOMPARE(fixture.store().error(), std::nullopt);
        QCOMPARE(fixture.store().apiURL(), fixture.service().baseUrl().toString());
    }

    // Through the root view: code, sign-in, the main window; after signing out, a fresh sign-in
    // screen and the same device fingerprint on the next sign-in.
    void signInEndToEnd()
    {
        StoreFixture fixture;
        answerSignIn(fixture, QStringLiteral("tok"));
        fixture.service().on("POST", QStringLiteral("auth/send-phone-code"), FakeReply::envelope(JSON::object()));
        AppStore &store = fixture.store();
        TestPageContext rootPages(&store);
        RootView root(rootPages.context(), std::chrono::milliseconds(60000));
        root.resize(1280, 820);
        root.show();

        // One complete sign-in from an empty login screen to a settled main window. It runs twice,
        // so it fetches the current LoginView from the root each time; the root builds a new one
        // after signing out.
        const auto signIn = [&] {
            auto *login = qobject_cast<LoginView *>(root.screen());
            QVERIFY(login);
            // Clears the notice so that the wait for it below can't be satisfied by one left from
            // an earlier round.
            store.setNotice(std::nullopt);
            QVERIFY(login->phoneField()->text().isEmpty());
            login->setCaptchaViewFactory(standInPage());
            login->phoneField()->setText(validPhone);
            QTest::mouseClick(login->sendCodeButton(), Qt::LeftButton);
            QVERIFY(login->captchaSheet());
            login->captchaSheet()->coordinator()->receive(CaptchaCoordinator::Channel::verified,
                                                          QJsonValue(QStringLiteral("tok")), true);
            QVERIFY(StoreFixture::waitFor([&] { return store.notice() == QStringLiteral("验证码已发送"); }));
            QCOMPARE(login->sendCodeButton()->text(), QStringLiteral("60 秒"));
            login->codeField()->setText(QStringLiteral("123456"));
            QTest::mouseClick(login->signInButton(), Qt::LeftButton);
            QVERIFY(StoreFixture::waitFor([&] { return qobject_cast<MainWindow *>(root.screen()) != nullptr; }));
            // The main window appears before its loads are done. Waiting for both flags lets the
            // sign-out start from an idle store.
            QVERIFY(StoreFixture::waitFor([&] { return !store.busy() && !store.bootstrapping(); }));
            // A completed sign-in ends the countdown, even though it read 60 seconds a moment
            // earlier.
            QCOMPARE(store.smsDeadline(), AppStore::distantPast);
        };
        signIn();
        store.logout();
        QVERIFY(StoreFixture::waitFor([&] { return qobject_cast<LoginView *>(root.screen()) != nullptr; }));
        auto *fresh = qobject_cast<LoginView *>(root.screen());
        QVERIFY(fresh->codeField()->text().isEmpty());
        fresh->phoneField()->setText(validPhone);
        QVERIFY(fresh->sendCodeButton()->isEnabled()); // the deadline was reset by the sign-in
        // signIn() requires an empty phone field, so the number typed for the check above is
        // removed.
        fresh->phoneField()->clear();
        signIn();

        const QList<RecordedRequest> logins = fixture.service().requestsTo(loginPath);
        QCOMPARE(logins.size(), 2);
        const QString first = logins[0].json().text(u"deviceFingerprint");
        QCOMPARE(first.size(), 32);
        // The fingerprint has to survive signing out, so that the service sees the same device on
        // both sign-ins.
        QCOMPARE(logins[1].json().text(u"deviceFingerprint"), first);
        QCOMPARE(logins[0].json(), JSON::object({{"phone", validPhone}, {"code", "123456"}, {"deviceFingerprint", first}}));
    }

    // Saves the screen in both appearances, as login-light.png and login-dark.png, for people to
    // look at. Nothing is compared with a reference image; the test fails only if the window isn't
    // exposed or a file can't be written.
    void screenshots()
    {
        StoreFixture fixture;
        Theme theme(nullptr);
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            // The appearance is applied before the view is built, and each pass uses a new view,
            // so nothing from the light pass shows in the dark picture.
            theme.apply(appearance);
            LoginView login(&fixture.store());
            login.resize(1280, 820);
            login.show();
            QVERIFY(QTest::qWaitForWindowExposed(&login));
            login.phoneField()->setText(validPhone);
            const QString name = appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
            QVERIFY(login.grab().save(TestEnvironment::outputDir() + QStringLiteral("/login-%1.png").arg(name)));
        }
    }
};

// Widgets need a QApplication, not just a core application. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
MIRAVEL_TEST_MAIN(TestLoginView, QApplication)
#include "tst_LoginView.moc"

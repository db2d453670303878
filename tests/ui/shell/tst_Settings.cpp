/*
 * Drives the connection form, the general settings, the tabbed settings view and the sign-in
 * screen's sheet with simulated clicks and key presses. Every case builds its own StoreFixture, so
 * what one case stores does not reach the next. A case reads a result at several levels: what the
 * form shows, what the store holds in memory, what the settings contain and, for the sheet, which
 * fake service received the request. The application version is the exception to this separation:
 * it is process-wide, and the cases that show it set it themselves.
 */
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include "core/APIConfig.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/media/PlatformWords.h"
#include "ui/kit/theme/Theme.h"
#include "ui/shell/settings/AppearancePreference.h"
#include "ui/shell/settings/ConnectionSettings.h"
#include "ui/shell/settings/GeneralSettings.h"
#include "ui/shell/LoginView.h"
#include "ui/shell/settings/SettingsView.h"
#include "ui/shell/settings/SettingsWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

namespace {

// A wrong scheme, a query, a fragment, user info, a missing host and an empty field all give this
// one message, so a test cannot tell from the text which rule refused the address.
const QString refusedURL = QStringLiteral("请输入有效的 HTTPS 接口地址");

// Preference "api" as the store wrote it; empty when unchanged from the fixture's.
QString storedAPI(StoreFixture &fixture)
{
    // Reads the settings, not the store, so a save that only changed memory would be noticed. A
    // missing key also reads as an empty string; where that difference matters, the tests ask
    // contains() instead.
    return fixture.settings().value(QStringLiteral("api")).toString();
}

} // namespace

// Qt Test runs the private slots as cases, and a slot ending in _data fills the table for the slot
// of the same name, which then runs once per row. The class has no fields, so no state passes
// between cases through it.
class TestSettings final : public QObject {
    Q_OBJECT

private slots:
    // Rows with an error leave the last two columns empty, because save() reads those only after a
    // success.
    void save_data()
    {
        QTest::addColumn<QString>("api");
        QTest::addColumn<QString>("captcha");
        QTest::addColumn<QString>("error");      // empty: the save succeeds
        QTest::addColumn<QString>("storedAPI");  // after a success
        QTest::addColumn<QString>("storedCaptcha");
        // Mixes lower case, upper case, digits, an underscore and a hyphen, so the rows that
        // succeed also show that the ID check accepts all of these.
        const QString id = QStringLiteral("abc_DEF-123");
        QTest::newRow("plain http") << "http://h.example/api" << id << refusedURL << "" << "";
        QTest::newRow("query") << "https://h.example/api?x=1" << id << refusedURL << "" << "";
        QTest::newRow("fragment") << "https://h.example/api#top" << id << refusedURL << "" << "";
        QTest::newRow("user info") << "https://user:pw@h.example/api" << id << refusedURL << "" << "";
        QTest::newRow("no host") << "https:///api" << id << refusedURL << "" << "";
        QTest::newRow("empty") << "" << id << refusedURL << "" << "";
        QTest::newRow("blanks and trailing slashes removed")
            << " \n https://h.example/api// \t" << id << "" << "https://h.example/api" << id;
        // The scheme check has to ignore case, and the address is stored with the scheme in lower
        // case.
        QTest::newRow("upper-case scheme") << "HTTPS://h.example/api" << id << "" << "https://h.example/api" << id;
        QTest::newRow("captcha ID trimmed") << "https://h.example/api" << "  abc_DEF-123 \n" << ""
                                            << "https://h.example/api" << id;
        // Blanks are trimmed at the ends only; one inside the ID is refused, not removed. The
        // address in this row is valid, so the message can only come from the ID.
        QTest::newRow("captcha ID with a blank inside")
            << "https://h.example/api" << "ab c" << "请填写有效的易盾业务 ID" << "" << "";
        QTest::newRow("captcha ID empty") << "https://h.example/api" << "" << "请填写有效的易盾业务 ID" << "" << "";
    }

    // Each row runs on a fresh store. A success must reach both the store and the settings; a
    // refusal must leave both preferences as they were, even when only one of the two fields was
    // wrong.
    void save()
    {
        QFETCH(QString, api);
        QFETCH(QString, captcha);
        QFETCH(QString, error);
        StoreFixture fixture;
        const QString before = storedAPI(fixture);
        // With true the form is the embedded kind: it has no cancel button and stays open after a
        // save. The sign-in screen's sheet uses the other kind.
        ConnectionSettings form(&fixture.store(), true);
        form.show();
        QVERIFY(!form.cancelButton());
        form.apiField()->setText(api);
        form.captchaField()->setText(captcha);
        QTest::mouseClick(form.saveButton(), Qt::LeftButton);
        auto *errorLabel = form.findChild<QLabel *>(QStringLiteral("connectionError"));
        if (error.isEmpty()) {
            QCOMPARE(form.error(), std::nullopt);
            QVERIFY(!errorLabel->isVisible());
            // QTEST compares with the named column of the current row. The store and the settings
            // are checked separately, since either could be updated without the other.
            QTEST(fixture.store().apiURL(), "storedAPI");
            QTEST(fixture.store().captchaID(), "storedCaptcha");
            QTEST(storedAPI(fixture), "storedAPI");
            QTEST(fixture.settings().value(QStringLiteral("captcha")).toString(), "storedCaptcha");
            QCOMPARE(fixture.store().notice(), QStringLiteral("连接设置已保存"));
            QVERIFY(form.isVisible());
            // The fields keep what was typed.
            QCOMPARE(form.apiField()->text(), api);
        } else {
            QCOMPARE(form.error(), error);
            QVERIFY(errorLabel->isVisible());
            QCOMPARE(errorLabel->text(), error);
            QCOMPARE(storedAPI(fixture), before);
            // The rows with a bad address carry a valid ID, so a form that stored its fields one
            // by one would leave the ID behind here. In the row with "ab c" it is the valid
            // address that must not be stored.
            QVERIFY(!fixture.settings().contains(QStringLiteral("captcha")));
            QCOMPARE(fixture.store().notice(), std::nullopt);
            QCOMPARE(form.apiField()->text(), api);
        }
    }

    // Only the address is typed. The ID stays as the form loaded it from the store, so the second
    // attempt also relies on that ID being valid.
    void laterSuccessClearsTheError()
    {
        StoreFixture fixture;
        ConnectionSettings form(&fixture.store(), true);
        form.show();
        form.apiField()->setText(QStringLiteral("http://h.example"));
        // Return in a field must take the same path as a click on the save button, including the
        // error.
        QTest::keyClick(form.apiField(), Qt::Key_Return);
        QCOMPARE(form.error(), refusedURL);
        form.apiField()->setText(QStringLiteral("https://h.example"));
        QTest::keyClick(form.apiField(), Qt::Key_Return);
        QCOMPARE(form.error(), std::nullopt);
        QCOMPARE(fixture.store().apiURL(), QStringLiteral("https://h.example"));
    }

    // Two guards are tested apart: the disabled button, which stops a click or Return, and the
    // store's own refusal, which is reached by calling save() directly.
    void signedInCannotSave()
    {
        // The token makes the store start signed in.
        StoreFixture fixture(QStringLiteral("tok"));
        const QString before = storedAPI(fixture);
        ConnectionSettings form(&fixture.store(), true);
        form.show();
        QVERIFY(!form.saveButton()->isEnabled());
        // Only saving is blocked; the fields can still be edited.
        QVERIFY(form.apiField()->isEnabled());
        QVERIFY(form.findChild<QLabel *>(QStringLiteral("connectionFooter"))->text().endsWith(
            QStringLiteral("修改连接前需退出登录。")));
        form.apiField()->setText(QStringLiteral("https://other.example/api"));
        QTest::keyClick(form.apiField(), Qt::Key_Return); // Return follows the disabled button
        // An attempt would have left the store's refusal here, as the direct call below does, so
        // no error means that Return never reached the save.
        QCOMPARE(form.error(), std::nullopt);
        form.save(); // the store refuses all the same
        QCOMPARE(form.error(), QStringLiteral("请先退出登录再修改连接"));
        QCOMPARE(storedAPI(fixture), before);

        // Ends the session while the form is open; the button has to follow the store's change by
        // itself.
        fixture.store().reset();
        QVERIFY(form.saveButton()->isEnabled()); // without reopening
    }

    // A sign-in under way must finish on the host it started with: no save until it ends.
    void busyCannotSave()
    {
        StoreFixture fixture;
        AppStore &store = fixture.store();
        const QString before = storedAPI(fixture);
        ConnectionSettings form(&store, true);
        form.show();
        QVERIFY(form.saveButton()->isEnabled());
        // The held reply must be queued before the login starts. It keeps the request open, so the
        // store stays busy for as long as the checks below need.
        fixture.service().enqueue("POST", QStringLiteral("auth/phone-login"), FakeReply::held());
        store.login(QStringLiteral("13800138000"), QStringLiteral("123456"));
        QVERIFY(store.busy());
        QVERIFY(!form.saveButton()->isEnabled());
        form.apiField()->setText(QStringLiteral("https://other.example/api"));
        QTest::keyClick(form.apiField(), Qt::Key_Return);
        QCOMPARE(storedAPI(fixture), before);

        // The request travels through the event loop, so the reply can be released only once the
        // service really holds it.
        QVERIFY(StoreFixture::waitFor([&] { return fixture.service().heldCount() == 1; }));
        // The sign-in has to fail here: a success would end the busy state but leave the store
        // signed in, and the button would stay disabled for that other reason.
        fixture.service().release(FakeReply::envelope(JSON(), 1001, QStringLiteral("验证码错误")));
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        QVERIFY(form.saveButton()->isEnabled()); // signed out and idle again
    }

    // Two fields, five modifier sets and two keys give 20 rows, such as "apiField Shift+Return".
    void returnInTheWindow_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        const std::pair<const char *, Qt::KeyboardModifiers> held[] = {
            {"", Qt::NoModifier},           {"Shift+", Qt::ShiftModifier}, {"Ctrl+", Qt::ControlModifier},
            {"Alt+", Qt::AltModifier}, {"Shift+Ctrl+", Qt::ShiftModifier | Qt::ControlModifier}};
        // These are object names as well as row labels; returnInTheWindow() finds the field by
        // them.
        for (const char *field : {"apiField", "captchaField"}) {
            for (const auto &[name, modifiers] : held) {
                QTest::addRow("%s %sReturn", field, name) << field << int(Qt::Key_Return) << modifiers;
                // Qt marks keys from the number pad with KeypadModifier, so a realistic keypad
                // Enter carries it even when the user holds nothing.
                QTest::addRow("%s %skeypad Enter", field, name)
                    << field << int(Qt::Key_Enter) << (modifiers | Qt::KeypadModifier);
            }
        }
    }

    // In the settings window's "连接" tab a plain Return or keypad Enter in a field saves what was
    // typed; with a modifier held it does nothing, as in every sheet.
    void returnInTheWindow()
    {
        QFETCH(QString, field);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        // The keypad mark does not count as a held key. Keypad Enter alone masks to NoModifier and
        // saves; Shift with keypad Enter masks to ShiftModifier and does not.
        const bool saves = (modifiers & ~Qt::KeypadModifier) == Qt::NoModifier;
        StoreFixture fixture;
        AppearancePreference preference(&fixture.settings());
        SettingsWindow window(&fixture.store(), &preference, [] {});
        window.present();
        // Keyboard focus is given only in an active window, so the focus checks below depend on
        // this wait.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("settingsTabs"));
        QVERIFY(tabs);
        // The connection tab has to be shown before anything is typed, because showing it reloads
        // the fields from the store.
        tabs->setCurrentIndex(1);
        auto *form = window.findChild<ConnectionSettings *>();
        QVERIFY(form && form->isVisible());
        const QString before = storedAPI(fixture);
        const QString typed = QStringLiteral("https://typed.example/api");
        // The address is changed even when the key goes to the captcha field, so a save from
        // either field shows in the same stored value.
        form->apiField()->setText(typed);
        auto *focused = form->findChild<QLineEdit *>(field);
        focused->setFocus();
        QTRY_VERIFY(focused->hasFocus());
        // Starts after the set-up, so it counts only the notices caused by the key.
        QSignalSpy notices(&fixture.store(), &AppStore::noticeChanged);
        QTest::keyClick(focused, Qt::Key(key), modifiers);
        // Lets queued events run, so that a late or second save would still be counted.
        QTest::qWait(20);
        QCOMPARE(storedAPI(fixture), saves ? typed : before);
        QCOMPARE(fixture.store().apiURL() == typed, saves);
        // Exactly one notice: a Return handled both by the field and by the window would save
        // twice and give two.
        QCOMPARE(notices.count(), saves ? 1 : 0);
        QCOMPARE(form->error(), std::nullopt);
        QVERIFY(focused->hasFocus()); // nothing moved the focus
        QCOMPARE(form->apiField()->text(), typed);
    }

    void footerAndDefaults()
    {
        StoreFixture fixture;
        QCOMPARE(ConnectionSettings::footer(),
                 QStringLiteral("默认接口为 ") + APIConfig::defaultBaseURL()
                     + QStringLiteral("。验证码业务 ID 需与目标服务器配置一致。修改连接前需退出登录。"));
        ConnectionSettings form(&fixture.store(), false);
        form.show();
        QCOMPARE(form.apiField()->text(), fixture.store().apiURL());
        QCOMPARE(form.captchaField()->text(), fixture.store().captchaID());
        // Restoring fills the fields and goes no further; it takes a save to change the store,
        // which still names the fixture's service below.
        QTest::mouseClick(form.restoreButton(), Qt::LeftButton);
        QCOMPARE(form.apiField()->text(), APIConfig::defaultBaseURL());
        QCOMPARE(form.captchaField()->text(), APIConfig::defaultCaptchaID());
        QCOMPARE(fixture.store().apiURL(), fixture.service().baseUrl().toString()); // nothing saved yet

        // Shown again, the form starts over from the store.
        form.hide();
        form.show();
        QCOMPARE(form.apiField()->text(), fixture.store().apiURL());
    }

    // A stored address that does not validate is not shown: the form shows the built-in address,
    // the one the requests go to.
    void invalidStoredAddressShowsTheBuiltInOne()
    {
        // Writes the plain http address straight into the settings, past the check that refuses it
        // when it is typed into the form.
        StoreFixture fixture({}, [](QSettings &settings) {
            settings.setValue(QStringLiteral("api"), QStringLiteral("http://plain.example/api"));
        });
        ConnectionSettings form(&fixture.store(), false);
        form.show();
        QCOMPARE(form.apiField()->text(), APIConfig::defaultBaseURL());
        QCOMPARE(fixture.store().api()->baseURL(), QUrl(form.apiField()->text()));
    }

    // The sign-in screen's sheet: cancel stores nothing, a save closes it without a notice, and
    // the next request goes to the new address.
    void sheetFromTheSignInScreen()
    {
        // Two fake services stand for the old and the new address; the one that receives the
        // request at the end shows which address was really used.
        StoreFixture fixture;
        FakeService other;
        other.on("POST", QStringLiteral("auth/send-phone-code"), FakeReply::envelope(JSON::object()));
        LoginView login(&fixture.store());
        login.show();

        QTest::mouseClick(login.settingsLink(), Qt::LeftButton);
        // A QPointer, because the sheet is deleted after it closes; it turns null at that moment,
        // which the wait below relies on.
        QPointer<SheetDialog> sheet = login.settingsSheet();
        QVERIFY(sheet && sheet->isVisible());
        QVERIFY(sheet->minimumSize().width() >= 560 && sheet->minimumSize().height() >= 460);
        auto *form = sheet->findChild<ConnectionSettings *>();
        QVERIFY(form && !form->embedded() && form->cancelButton());
        // Leaves an unsaved change in the fields, so that cancel has something to discard.
        QTest::mouseClick(form->restoreButton(), Qt::LeftButton);
        QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
        QVERIFY(!sheet || !sheet->isVisible());
        QCOMPARE(fixture.store().apiURL(), fixture.service().baseUrl().toString());
        QVERIFY(StoreFixture::waitFor([&] {
            // Qt may hold a deleteLater() back until control returns to an outer event loop, which
            // does not happen while a test function runs, so the deferred deletions are delivered
            // by hand.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return sheet.isNull();
        }));

        QTest::mouseClick(login.settingsLink(), Qt::LeftButton);
        sheet = login.settingsSheet();
        // The form belonged to the deleted sheet, so the old pointer must not be used again; both
        // are fetched anew.
        form = sheet->findChild<ConnectionSettings *>();
        QCOMPARE(form->apiField()->text(), fixture.store().apiURL());
        // The added slash must be dropped on saving: the store is compared below with the address
        // without it.
        form->apiField()->setText(other.baseUrl().toString() + QStringLiteral("/"));
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        QVERIFY(!sheet || !sheet->isVisible());
        // Unlike a save in the embedded form, which announces itself, this one is shown only by
        // the sheet closing.
        QCOMPARE(fixture.store().notice(), std::nullopt);
        QCOMPARE(fixture.store().apiURL(), other.baseUrl().toString());

        fixture.store().sendCode(QStringLiteral("13800000000"), QStringLiteral("tok"));
        QVERIFY(StoreFixture::waitFor([&] { return !fixture.store().busy(); }));
        QCOMPARE(other.requestsTo(QStringLiteral("/api/auth/send-phone-code")).size(), 1);
        // The old service must have received nothing during the whole case, not even from the
        // first, cancelled sheet.
        QVERIFY(fixture.service().requests().isEmpty());
    }

    void appearanceSegments_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("checked"); // raw value; empty: none
        QTest::newRow("nothing stored") << QVariant() << "system";
        QTest::newRow("light") << QVariant("light") << "light";
        QTest::newRow("dark") << QVariant("dark") << "dark";
        // An unknown value is not turned into "system": no segment is checked until the user picks
        // one.
        QTest::newRow("unknown value") << QVariant("sepia") << "";
    }

    void appearanceSegments()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, checked);
        StoreFixture fixture;
        // An invalid QVariant stands for a missing key, so nothing is written for that row. A
        // value has to be in the settings before the preference is built on them.
        if (stored.isValid())
            fixture.settings().setValue(QStringLiteral("appearance"), stored);
        AppearancePreference preference(&fixture.settings());
        GeneralSettings general(&preference, [] {});
        for (const Appearance appearance : Appearances::allCases()) {
            QAbstractButton *segment = general.segment(appearance);
            QCOMPARE(segment->text(), Appearances::label(appearance));
            // For the unknown value the expected text is empty, which equals no raw value, so the
            // loop then requires every segment to be unchecked.
            QCOMPARE(segment->isChecked(), Appearances::rawValue(appearance) == checked);
        }
        QSignalSpy changed(&preference, &AppearancePreference::changed);
        QTest::mouseClick(general.segment(Appearance::dark), Qt::LeftButton);
        QCOMPARE(fixture.settings().value(QStringLiteral("appearance")).toString(), QStringLiteral("dark"));
        QVERIFY(general.segment(Appearance::dark)->isChecked());
        QVERIFY(!general.segment(Appearance::system)->isChecked());
        // Picking the appearance already in force is not a change. The row "dark" expects no
        // signal; the other three, the unknown value included, expect one.
        QCOMPARE(changed.size(), checked == QStringLiteral("dark") ? 0 : 1);
        // A second click keeps the segment checked.
        QTest::mouseClick(general.segment(Appearance::dark), Qt::LeftButton);
        QVERIFY(general.segment(Appearance::dark)->isChecked());
    }

    void downloadRowAndVersion()
    {
        StoreFixture fixture;
        AppearancePreference preference(&fixture.settings());
        int reveals = 0;
        QCoreApplication::setApplicationVersion(QStringLiteral("1.4.2"));
        {
            // The callback only counts, so the click opens no file manager. The scope ends this
            // page before the version changes; the empty version is then checked on a new one.
            GeneralSettings general(&preference, [&] { ++reveals; });
            QCOMPARE(general.findChild<QLabel *>(QStringLiteral("downloadLocation"))->text(),
                     QStringLiteral("下载/Miravel"));
            QCOMPARE(general.revealButton()->text(), PlatformWords::revealInFileManager());
            QTest::mouseClick(general.revealButton(), Qt::LeftButton);
            QCOMPARE(reveals, 1);
            QCOMPARE(general.versionLabel()->text(), QStringLiteral("1.4.2"));
        }
        QCoreApplication::setApplicationVersion(QString());
        GeneralSettings general(&preference, [] {});
        // With no version set, the label shows a dash instead of staying blank.
        QCOMPARE(general.versionLabel()->text(), QStringLiteral("—"));
    }

    void settingsViewTabs()
    {
        StoreFixture fixture(QStringLiteral("tok"));
        AppearancePreference preference(&fixture.settings());
        SettingsView view(&fixture.store(), &preference, [] {});
        view.show();
        QCOMPARE(view.tabs()->count(), 2);
        QCOMPARE(view.tabs()->tabText(0), QStringLiteral("通用"));
        QCOMPARE(view.tabs()->tabText(1), QStringLiteral("连接"));
        QVERIFY(!view.tabs()->tabIcon(0).isNull());
        QVERIFY(!view.tabs()->tabIcon(1).isNull());
        QVERIFY(view.connection()->embedded());
        QVERIFY(!view.connection()->cancelButton());
        for (int tab : {0, 1}) {
            view.tabs()->setCurrentIndex(tab);
            // The view keeps one size for both tabs, so switching does not resize it.
            QCOMPARE(view.size(), QSize(520, 340));
        }
        // Signed in: the connection tab cannot save until the session ends.
        QVERIFY(!view.connection()->saveButton()->isEnabled());
        fixture.store().reset();
        QVERIFY(view.connection()->saveButton()->isEnabled());

        // Unsaved edits go when the tab is shown again.
        view.connection()->apiField()->setText(QStringLiteral("https://draft.example"));
        // The loop above ended on tab 1, so the view has to leave it first; selecting the current
        // tab again would not show it anew.
        view.tabs()->setCurrentIndex(0);
        view.tabs()->setCurrentIndex(1);
        QCOMPARE(view.connection()->apiField()->text(), fixture.store().apiURL());
    }

    // Writes four pictures, one per tab and appearance, such as settings-general-dark.png. They
    // are not compared with anything; the case fails only if a view is not exposed or a file
    // cannot be saved.
    void screenshots()
    {
        StoreFixture fixture;
        AppearancePreference preference(&fixture.settings());
        Theme theme(nullptr);
        // Set here because downloadRowAndVersion() leaves the version empty, which would put a
        // dash in the pictures.
        QCoreApplication::setApplicationVersion(QStringLiteral(MIRAVEL_VERSION));
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            // The theme sets the colours and the preference sets the checked segment; both are
            // needed for a picture that agrees with itself, and both come before the view is
            // built.
            theme.apply(appearance);
            preference.setRaw(Appearances::rawValue(appearance));
            SettingsView view(&fixture.store(), &preference, [] {});
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            const QString name = appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
            for (int tab : {0, 1}) {
                view.tabs()->setCurrentIndex(tab);
                // Gives the newly shown tab time to lay itself out and paint before it is grabbed.
                QTest::qWait(20);
                const QString file = QStringLiteral("/settings-%1-%2.png").arg(tab == 0 ? "general" : "connection", name);
                QVERIFY(view.grab().save(TestEnvironment::outputDir() + file));
            }
        }
    }
};

MIRAVEL_TEST_MAIN(TestSettings, QApplication)
#include "tst_Settings.moc"

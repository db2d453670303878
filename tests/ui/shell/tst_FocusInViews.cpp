// A keyboard user presses a control that then disables, hides or rebuilds itself, in the views
// where that happens. The focus lands in a harmless place near it, or on what took its place,
// never on a neighbour that acts on the next key, and never on nothing. The application is made
// as the binary makes it.
#include "support/AppTestMain.h"
#include "support/StoreFixture.h"
#include "ui/kit/FakeMediaEngine.h"
#include "ui/production/StoryboardFixture.h"

#include "store/AppStore.h"
#include "store/InspirationStore.h"
#include "ui/inspiration/AssetDetailSheet.h"
#include "ui/inspiration/InspirationHistorySheet.h"
#include "ui/kit/controls/ChipTabs.h"
#include "ui/kit/media/RemoteImageLoader.h"
#include "ui/kit/media/VideoPreviewSheet.h"
#include "ui/production/GenerationSheet.h"
#include "ui/shell/LoginView.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <QCoro/QCoroTimer>
#include <QTimer>

using namespace ProductionFixtures;
using namespace std::chrono_literals;

namespace {

QString readAs(QWidget *widget)
{
    QAccessibleInterface *reading = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return reading ? reading->text(QAccessible::Name) : QString();
}

// Shows the sheet over a window and makes it the active window, as the desktop does.
void openActive(QDialog *sheet)
{
    sheet->open();
    QApplication::setActiveWindow(sheet);
    QVERIFY(QTest::qWaitForWindowActive(sheet));
}

// Gives the control the focus as Tab does and presses the key on it.
void press(QWidget *control, Qt::Key key)
{
    control->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), control);
    QTest::keyClick(control, key);
}

// A save that runs until the gate's object name changes.
AssetDetailSheet::Save heldSave(std::shared_ptr<QObject> gate)
{
    return [gate](QString, bool) -> QCoro::Task<QUrl> {
        return [](std::shared_ptr<QObject> gate) -> QCoro::Task<QUrl> {
            // Polls rather than awaiting objectNameChanged: a private signal's argument trips UBSan in QCoro.
            while (gate->objectName().isEmpty()) {
                QTimer tick;
                tick.start(5ms);
                co_await tick;
            }
            co_return QUrl(QStringLiteral("file:///tmp/x.png"));
        }(gate);
    };
}

const QString conversationsPath = QStringLiteral("workspace/open-gen/conversations");
const QString generatePath = QStringLiteral("workspace/storyboards/generate-video");

} // namespace

class FocusInViewsTest final : public QObject {
    Q_OBJECT

private slots:
    // Return on "下载到本地" starts the download, which disables the button: a second Return must
    // not reach "用作参考", which hands the picture to the composer and closes the sheet. Once
    // the download is done the button takes the focus back.
    void assetDetailDownload()
    {
        QWidget host;
        host.resize(900, 700);
        host.show();
        auto gate = std::make_shared<QObject>();
        int reused = 0;
        const JSON asset = JSON::object({{"id", "a"}, {"type", "image"}, {"title", "雨夜"}, {"fileUrl", "https://cdn.example/a"}});
        auto *sheet = new AssetDetailSheet(asset, nullptr, [&reused](JSON) { ++reused; }, &host, heldSave(gate));
        openActive(sheet);

        press(sheet->downloadButton(), Qt::Key_Return);
        QVERIFY(sheet->saving());
        QCOMPARE(QApplication::focusWidget(), sheet);
        QCOMPARE(readAs(sheet), u"雨夜"_qs);
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space})
            QTest::keyClick(QApplication::focusWidget(), key);
        QCOMPARE(reused, 0);
        QVERIFY(sheet->isVisible());

        gate->setObjectName(QStringLiteral("saved"));
        QTRY_VERIFY(!sheet->saving());
        QTRY_COMPARE(QApplication::focusWidget(), sheet->downloadButton());
        delete sheet;
    }

    // The video preview's "下载到本地" leaves the focus on the sheet, not on "关闭", and takes it
    // back once the download is over.
    void videoPreviewDownload()
    {
        QWidget host;
        host.resize(1000, 700);
        host.show();
        FakeMediaEngine::Log log;
        // Nothing listens there: the download fails at once, after the button was disabled.
        auto *sheet = new VideoPreviewSheet(std::make_unique<FakeMediaEngine>(&log), u"https://127.0.0.1:1/v.mp4"_qs,
                                            u"分镜 3"_qs, &host);
        openActive(sheet);
        auto *download = sheet->findChildren<QPushButton *>().value(0);
        for (QPushButton *button : sheet->findChildren<QPushButton *>()) {
            if (button->text() == u"下载到本地")
                download = button;
        }
        QCOMPARE(download->text(), u"下载到本地"_qs);

        press(download, Qt::Key_Space);
        QVERIFY(!download->isEnabled());
        QCOMPARE(QApplication::focusWidget(), sheet);
        QCOMPARE(readAs(sheet), u"分镜 3"_qs);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(sheet->isVisible());
        QTRY_VERIFY(download->isEnabled());
        QTRY_COMPARE(QApplication::focusWidget(), download);
        delete sheet;
    }

    // "加载更多" locks itself and the rows while the page loads: the focus stays on the sheet,
    // not on "关闭".
    void historyMore()
    {
        StoreFixture fixture(QStringLiteral("tok"));
        selectWorkspace(fixture);
        InspirationStore *state = fixture.store().inspiration();
        QVERIFY(StoreFixture::waitFor([&] { return !state->loading(); }));
        fixture.service().on("GET", conversationsPath, [](const RecordedRequest &request) {
            if (request.query.contains(QStringLiteral("lastId=")))
                return FakeReply::held();
            return FakeReply::envelope(JSON::object(
                {{"list", JSON::array({JSON::object({{"id", "c1"}, {"title", "雨夜"}}), JSON::object({{"id", "c2"}, {"title", "长街"}})})},
                 {"hasMore", true}}));
        });
        state->refresh();
        QVERIFY(StoreFixture::waitFor([&] { return !state->loading() && state->hasMoreConversations(); }));
        QWidget host;
        host.show();
        auto *sheet = new InspirationHistorySheet(state, [state] { return state->loading() || state->busy(); }, &host);
        openActive(sheet);

        press(sheet->moreButton(), Qt::Key_Return);
        QVERIFY(StoreFixture::waitFor([&] { return fixture.service().heldCount() == 1; }));
        QVERIFY(!sheet->moreButton()->isEnabled());
        QCOMPARE(QApplication::focusWidget(), sheet);
        QCOMPARE(readAs(sheet), u"历史创作"_qs);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(sheet->isVisible());
        fixture.service().release(FakeReply::envelope(JSON::object({{"list", JSON::array()}, {"hasMore", false}})));
        QVERIFY(StoreFixture::waitFor([&] { return !state->loading(); }));
        QCOMPARE(QApplication::focusWidget(), sheet);
        delete sheet;
    }

    void generationSheet_data()
    {
        QTest::addColumn<QString>("pressed");  // object name, or the accessible name of a "移除"
        QTest::addColumn<QString>("expected"); // what the focused control reads as afterwards
        QTest::newRow("自动提取: the sheet, not the chip 提示词") << u"extractReferences"_qs << u"生成设置"_qs;
        QTest::newRow("移除 林默: the next row's 移除") << u"移除 林默"_qs << u"移除 苏晴"_qs;
        QTest::newRow("the last 移除: the one before") << u"移除 苏晴"_qs << u"移除 林默"_qs;
        QTest::newRow("the only 移除 of its card: the sheet") << u"移除 上传的视频 1"_qs << u"生成设置"_qs;
    }

    void generationSheet()
    {
        QFETCH(QString, pressed);
        QFETCH(QString, expected);
        StoreFixture fixture(QStringLiteral("T"));
        selectWorkspace(fixture);
        AppStore &store = fixture.store();
        fixture.service().on("GET", QStringLiteral("workspace/storyboards/related-materials"), FakeReply::held());
        RemoteImageLoader images;
        const Route route(Screen::storyboard, "p1", "e1", "s1");
        GenerationInputs inputs = formInputs(
            {JSON::parse(R"({"id": "m1", "name": "视频模型", "generationConfig": {"constraints": {"references": {"image": {"max": 4}, "video": {"max": 1}}}}})")},
            QStringLiteral("雨夜"),
            {JSON::object({{"url", ""}, {"mediaType", "image"}, {"name", "林默"}}),
             JSON::object({{"url", ""}, {"mediaType", "image"}, {"name", "苏晴"}}),
             JSON::object({{"url", ""}, {"mediaType", "video"}, {"name", "上传的视频 1"}})});
        inputs.extract = [&store, route](QObject *context, GenerationInputs::Completion completion) {
            store.extractStoryboardMaterials(route, context, std::move(completion));
        };
        QWidget host;
        host.resize(900, 800);
        host.show();
        auto *sheet = new GenerationSheet(&store, &images, inputs, &host);
        openActive(sheet);
        sheet->form()->setTab(GenerationForm::referencesTab);
        TestEnvironment::settleLayouts();

        QWidget *control = sheet->findChild<QWidget *>(pressed);
        for (QPushButton *remove : sheet->findChildren<QPushButton *>(u"removeReference"_qs)) {
            if (remove->accessibleName() == pressed)
                control = remove;
        }
        QVERIFY(control);
        press(control, Qt::Key_Return);
        QTRY_COMPARE(readAs(QApplication::focusWidget()), expected);
        QTest::qWait(50);
        QCOMPARE(readAs(QApplication::focusWidget()), expected);
        if (expected == u"生成设置")
            QCOMPARE(QApplication::focusWidget(), sheet);
        if (pressed == u"extractReferences")
            fixture.service().release(FakeReply::envelope(JSON::object({{"list", JSON::array()}})));
        delete sheet;
    }

    // The chip "参考素材 · 3" keeps the focus when its count changes.
    void generationChipCount()
    {
        StoreFixture fixture(QStringLiteral("T"));
        selectWorkspace(fixture);
        RemoteImageLoader images;
        GenerationInputs inputs = formInputs(
            {JSON::parse(R"({"id": "m1", "name": "视频模型", "generationConfig": {"constraints": {"references": {"image": {"max": 4}}}}})")}, {},
            {JSON::object({{"url", ""}, {"mediaType", "image"}, {"name", "林默"}}),
             JSON::object({{"url", ""}, {"mediaType", "image"}, {"name", "苏晴"}}),
             JSON::object({{"url", ""}, {"mediaType", "image"}, {"name", "老周"}})});
        QWidget host;
        host.show();
        auto *sheet = new GenerationSheet(&fixture.store(), &images, inputs, &host);
        openActive(sheet);
        const QPointer<QAbstractButton> chip = sheet->findChild<ChipTabs *>(u"generationTabs"_qs)->chip(GenerationForm::referencesTab);
        QCOMPARE(chip->text(), u"参考素材 · 3"_qs);
        chip->setFocus(Qt::TabFocusReason);

        sheet->form()->removeReference(0);
        QVERIFY(chip); // the same chip, relabelled
        QCOMPARE(chip->text(), u"参考素材 · 2"_qs);
        QCOMPARE(QApplication::focusWidget(), chip.data());
        delete sheet;
    }

    // After "确认生成" the page's "生成分镜视频" becomes "视频生成中", disabled, while the sheet
    // is the active window: once the sheet is gone the page holds the focus, and reads as its title.
    void storyboardAfterConfirm()
    {
        StoryboardSetup setup;
        setup.fixture.service().on("POST", generatePath,
                                   FakeReply::envelope(JSON::object({{"taskStatus", "pending"}, {"versionId", "v9"}, {"taskId", "t9"}})));
        StoryboardView &view = setup.open();
        QApplication::setActiveWindow(&view);
        QVERIFY(QTest::qWaitForWindowActive(&view));
        auto *primary = view.findChild<QPushButton *>(u"generateVideo"_qs);
        QTRY_VERIFY(primary->isEnabled());
        press(primary, Qt::Key_Space);
        GenerationSheet *sheet = view.generationSheet();
        QVERIFY(sheet);
        const QPointer<QObject> open(sheet);
        QApplication::setActiveWindow(sheet);
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        press(sheet->findChild<QPushButton *>(u"generationConfirm"_qs), Qt::Key_Return);
        QVERIFY(StoreFixture::waitFor([&] { return !setup.fixture.service().requestsTo(generatePath).isEmpty(); }));
        QVERIFY(StoreFixture::waitFor([&] { return primary->text() == u"视频生成中"; }));
        QVERIFY(!primary->isEnabled());
        QVERIFY(waitForDeletion(open));

        QApplication::setActiveWindow(&view);
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QTRY_VERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget(), &view);
        QCOMPARE(readAs(QApplication::focusWidget()), u"分镜制作"_qs);
    }

    // A refused sign-in from "登录 / 注册": the focus waits on the sign-in page itself, not in its
    // first field, where Space would type; Space there does not open the connection settings. Once
    // the refusal is in, "登录 / 注册" has it back.
    void refusedSignIn()
    {
        StoreFixture fixture;
        fixture.service().on("POST", QStringLiteral("auth/phone-login"), FakeReply::held());
        LoginView login(&fixture.store());
        login.show();
        QApplication::setActiveWindow(&login);
        QVERIFY(QTest::qWaitForWindowActive(&login));
        login.phoneField()->setText(QStringLiteral("13800000000"));
        login.codeField()->setText(QStringLiteral("123456"));

        press(login.signInButton(), Qt::Key_Space);
        QVERIFY(StoreFixture::waitFor([&] { return fixture.service().heldCount() == 1; }));
        QCOMPARE(QApplication::focusWidget(), &login);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(!login.settingsSheet());
        QCOMPARE(login.phoneField()->text(), QStringLiteral("13800000000"));
        fixture.service().release(FakeReply::httpStatus(500));
        QVERIFY(StoreFixture::waitFor([&] { return !fixture.store().busy(); }));
        QVERIFY(login.signInButton()->isEnabled());
        QTRY_COMPARE(QApplication::focusWidget(), login.signInButton());
    }
};

MIRAVEL_APP_TEST_MAIN(FocusInViewsTest)
#include "tst_FocusInViews.moc"

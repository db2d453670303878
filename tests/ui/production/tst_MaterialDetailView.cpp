/*
 * Exercises the material page and its version card against a fake service: picture uploads,
 * generation, the choice of the main version, layout at several text sizes and screenshots. The
 * page tests prepare the service's answers, open the page through MaterialSetup, act on it and
 * then wait for requests or store state instead of assuming that they follow at once. Changing
 * setup.detail after the page is open changes what its next read returns, which is how progress on
 * the service's side is played. An upload runs through signing, the transfer to the bucket and the
 * material's update, and the open page then reads its detail again.
 */
#include "MaterialFixture.h"

#include "support/TestEnvironment.h"
#include "support/TestPageContext.h"
#include "support/TextFit.h"
#include "support/WidgetOverlaps.h"

#include "core/APIError.h"
#include "store/AppStore.h"
#include "ui/kit/controls/Pill.h"
#include "ui/kit/controls/TaskBanner.h"
#include "ui/kit/media/RemoteImageLoader.h"
#include "ui/kit/page/PageModel.h"
#include "ui/kit/sheets/SheetPresenter.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/theme/Theme.h"
#include "ui/production/GenerationSheet.h"
#include "ui/production/MaterialDetailView.h"
#include "ui/production/MaterialVersionCard.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace ProductionFixtures;

namespace {

// Gives no preference, so the appearance comes from the theme calls in the screenshot test and not
// from the machine it runs on.
class NoPreference final : public ColorSchemeDetector {
public:
    std::optional<bool> prefersDark() const override { return std::nullopt; }
};

// Builds one entry of the detail's versions list, with the extra members merged over id and
// status. For example, v9 with pending and a taskId of t9 gives an object of three members.
JSON version(const char *id, const char *status, const QList<JSON::Member> &extra = {})
{
    return JSON::object({{"id", id}, {"status", status}}).merging(extra);
}

const QString detailPath = QStringLiteral("workspace/materials/detail");

// Never returns null: a missing widget stops the process and is named in the message.
template <typename T>
T *find(QWidget *root, const QString &name)
{
    T *widget = root->findChild<T *>(name);
    if (!widget)
        qFatal("no widget named %s", qPrintable(name));
    return widget;
}

} // namespace

class TestMaterialDetailView final : public QObject {
    Q_OBJECT

private slots:
    // Follows a picked image through the whole chain and checks each request it leaves behind, the
    // notice and the removal of the local file's folder.
    void uploadUpdatesThePicture()
    {
        MaterialSetup setup;
        AppStore &store = setup.fixture.store();
        FakeService &service = setup.fixture.service();
        answerUploads(service);
        service.on("POST", QStringLiteral("workspace/materials/update"), FakeReply::envelope(JSON::object()));
        MaterialDetailView &view = setup.open();
        // Opening the page has already read the detail, so the reload after the update is
        // recognised as exactly one more than this.
        const qsizetype loads = service.requestsTo(detailPath).size();

        QStringList notices;
        // Notices are collected as they come, because the store holds only the current one and a
        // later notice could replace the upload's. Changes that clear the notice are skipped.
        connect(&store, &AppStore::noticeChanged, &view, [&] {
            if (store.notice())
                notices << *store.notice();
        });
        const LocalFile file = pickedImage();
        view.picked(MediaKind::image, file);
        // The store is busy as soon as picked returns, before any answer has come.
        QVERIFY(store.busy());
        QVERIFY(StoreFixture::waitFor([&] { return service.requestsTo(detailPath).size() == loads + 1; }));
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));

        const auto signs = service.requestsTo(QStringLiteral("upload/public-token"));
        QCOMPARE(signs.size(), 1);
        QVERIFY(signs.first().query.contains(QStringLiteral("type=common")));
        QCOMPARE(service.requestsTo(QStringLiteral("/bucket/a/b.png")).size(), 1);
        const auto updates = service.requestsTo(QStringLiteral("workspace/materials/update"));
        QCOMPARE(updates.size(), 1);
        // Comparing the whole body also shows that nothing but these two members is sent.
        QCOMPARE(updates.first().json(), JSON::object({{"materialId", "m1"}, {"imageUrl", JSON(uploadedAddress())}}));
        QCOMPARE(notices.first(), QStringLiteral("文件上传成功"));
        // The folder of a picked file must not be left behind. The tests for a failed signing and
        // for a refused pick check the same.
        QVERIFY(!folderExists(file));
    }

    // An error at the first step ends the chain: the status reaches the user as the store's error,
    // the material is not updated and the local folder is still removed.
    void failedSigning()
    {
        MaterialSetup setup;
        AppStore &store = setup.fixture.store();
        FakeService &service = setup.fixture.service();
        service.on("GET", QStringLiteral("upload/public-token"), FakeReply::httpStatus(500));
        MaterialDetailView &view = setup.open();
        const LocalFile file = pickedImage();
        view.picked(MediaKind::image, file);
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        QCOMPARE(store.error(), std::optional<QString>(QStringLiteral("请求失败（HTTP 500）")));
        QVERIFY(service.requestsTo(QStringLiteral("workspace/materials/update")).isEmpty());
        QVERIFY(!folderExists(file));
    }

    // The picture's update belongs to the user's upload, not to the page: it is sent once even
    // when the page is left during the transfer, and never into another session or workspace.
    void uploadOutlivesThePage_data()
    {
        // The first column names what happens between leaving the page and the end of the
        // transfer, the second how many updates may be sent in all.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("updates");
        QTest::newRow("page left") << QStringLiteral("none") << 1;
        QTest::newRow("signed out") << QStringLiteral("signOut") << 0;
        QTest::newRow("other workspace") << QStringLiteral("switch") << 0;
    }
    void uploadOutlivesThePage()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, updates);
        MaterialSetup setup;
        AppStore &store = setup.fixture.store();
        FakeService &service = setup.fixture.service();
        answerUploads(service);
        // Holds the transfer itself, so the upload stands between its signing and the update when
        // the page goes away.
        service.on("PUT", QStringLiteral("/bucket/a/b.png"), FakeReply::held());
        const QString update = QStringLiteral("workspace/materials/update");
        service.on("POST", update, FakeReply::envelope(JSON::object()));
        setup.open().picked(MediaKind::image, pickedImage());
        QVERIFY(StoreFixture::waitFor([&] { return service.heldCount() == 1; }));
        // Destroys the page while its upload is still under way.
        setup.view.reset();
        if (meanwhile == u"signOut") {
            // Hands the store an expired session as an error, so no request has to fail for it.
            store.handle(std::make_exception_ptr(APIError(401, QStringLiteral("登录已过期"))));
        } else if (meanwhile == u"switch") {
            // The new list no longer contains t1, so reloading the teams moves the store to t2
            // while the upload of t1 is still open.
            service.enqueue("GET", QStringLiteral("team/list"),
                            FakeReply::envelope(JSON::object({{"list", JSON::array({JSON::object({{"id", "t2"}})})}})));
            runSync(store.reloadTeams());
            QCOMPARE(store.teamID(), QStringLiteral("t2"));
        }
        service.release(FakeReply::raw(QByteArray(), 200));
        // Where no update is expected, the count matches from the start and only the wait for an
        // idle store holds the test back. The further 50 ms give an update sent by mistake time to
        // show up.
        QVERIFY(StoreFixture::waitFor([&] { return service.requestsTo(update).size() == updates && !store.busy(); }));
        QTest::qWait(50);
        const auto sent = service.requestsTo(update);
        QCOMPARE(sent.size(), updates);
        if (updates == 0)
            return;
        QCOMPARE(sent.first().json(), JSON::object({{"materialId", "m1"}, {"imageUrl", JSON(uploadedAddress())}}));
        // The request must name the project and team the upload began in, although the page that
        // knew them is gone.
        QCOMPARE(sent.first().header("i-project-id"), QByteArray("p1"));
        QCOMPARE(sent.first().header("i-team-id"), QByteArray("t1"));
    }

    // A pick made while the store is busy is refused at once and not queued: its folder is gone
    // before the gate opens, and no signing request follows afterwards.
    void pickWhileBusyIsDropped()
    {
        MaterialSetup setup;
        AppStore &store = setup.fixture.store();
        MaterialDetailView &view = setup.open();
        QObject gate;
        holdBusy(store, gate);
        const LocalFile file = pickedImage();
        view.picked(MediaKind::image, file);
        QVERIFY(!folderExists(file));
        release(gate);
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        QVERIFY(setup.fixture.service().requestsTo(QStringLiteral("upload/public-token")).isEmpty());
    }

    // Generates from the page's button through the sheet, then checks the request, the waiting
    // button and the refusal of a second generation.
    void generates()
    {
        MaterialSetup setup;
        AppStore &store = setup.fixture.store();
        FakeService &service = setup.fixture.service();
        const QString path = QStringLiteral("workspace/materials/generate");
        service.on("POST", path, FakeReply::envelope(JSON::object({{"taskStatus", "pending"}, {"versionId", "v9"}})));
        MaterialDetailView &view = setup.open();
        auto *primary = find<QPushButton>(&view, "generatePicture");
        QCOMPARE(primary->text(), QStringLiteral("生成图片"));
        QTest::mouseClick(primary, Qt::LeftButton);
        GenerationSheet *sheet = view.generationSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->form()->prompt(), QStringLiteral("短发女记者，雨夜街头"));
        QCOMPARE(sheet->form()->references(), QList<JSON>());
        // Set before confirming, so that the read after the submission already finds the pending
        // version.
        setup.detail.set(QStringLiteral("versions"), JSON::array({version("v9", "pending", {{"taskId", "t9"}})}));
        QTest::mouseClick(find<QPushButton>(sheet, "generationConfirm"), Qt::LeftButton);
        QVERIFY(StoreFixture::waitFor([&] { return service.requestsTo(path).size() == 1; }));
        // The whole list of keys is compared, so a missing member and an additional one both fail.
        QCOMPARE(service.requestsTo(path).first().json().keys(),
                 (QStringList{"materialId", "modelId", "options", "prompt", "references"}));
        QCOMPARE(service.requestsTo(path).first().json()[u"materialId"], JSON("m1"));
        // A pending version with a task id: the button waits for it.
        QVERIFY(StoreFixture::waitFor([&] { return primary->text() == u"图片生成中"; }));
        QVERIFY(!primary->isEnabled());
        // The store has to be idle first, or the refusal below could come from the busy store
        // instead of the pending generation.
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));

        // The store refuses a second generation for the same data with its notice.
        store.action(path, JSON::object(), setup.route, view.model()->data(), nullptr, {});
        QCOMPARE(store.notice(), std::optional<QString>(QStringLiteral("生成任务已提交，请等待结果")));
        QCOMPARE(service.requestsTo(path).size(), 1);
    }

    // A generation whose answer was lost: the page's next read finds the version the service
    // made, the receipt follows it to its end, and only then is another generation offered.
    void unconfirmedGenerationFollowsTheVersionFound()
    {
        MaterialSetup setup;
        AppStore &store = setup.fixture.store();
        FakeService &service = setup.fixture.service();
        const QString path = QStringLiteral("workspace/materials/generate");
        // The connection ends without an answer, so the client cannot tell whether the service
        // accepted the generation.
        service.on("POST", path, FakeReply::drop());
        MaterialDetailView &view = setup.open();
        auto *primary = find<QPushButton>(&view, "generatePicture");
        QTest::mouseClick(primary, Qt::LeftButton);
        QVERIFY(view.generationSheet());
        // The version the service made in spite of the lost answer. It is in place before the
        // click, so the read that follows can find it.
        setup.detail.set(QStringLiteral("versions"), JSON::array({version("v9", "processing")}));
        QTest::mouseClick(find<QPushButton>(view.generationSheet(), "generationConfirm"), Qt::LeftButton);
        // Reads the receipt afresh on each call. While there is none it gives an empty JSON, so
        // the comparisons below fail and the wait goes on.
        const auto receipt = [&] { return store.receipts().isEmpty() ? JSON() : store.receipts().first(); };
        // The receipt has to take the id v9 from the detail, as the generation's own answer never
        // arrived.
        QVERIFY(StoreFixture::waitFor([&] {
            return receipt().text(u"status") == u"processing" && receipt().text(u"versionId") == u"v9";
        }));
        QVERIFY(!primary->isEnabled());

        // Nothing is clicked from here on: the change must be noticed by a further read that the
        // program makes by itself.
        setup.detail.set(QStringLiteral("versions"), JSON::array({version("v9", "completed")}));
        QVERIFY(StoreFixture::waitFor([&] { return receipt().text(u"status") == u"completed"; }));
        QVERIFY(StoreFixture::waitFor([&] { return primary->isEnabled(); }));
        // A single request in all shows that the lost one was not sent again.
        QCOMPARE(service.requestsTo(path).size(), 1);
    }

    // Four text sizes in two window sizes make eight rows, named for example "1.25x, smallest
    // window".
    void layoutAtTextSizes_data()
    {
        QTest::addColumn<qreal>("factor");
        QTest::addColumn<QSize>("size");
        for (const qreal factor : {1.0, 1.25, 1.5, 2.0}) {
            QTest::addRow("%gx, first window", factor) << factor << QSize(1020, 780);
            QTest::addRow("%gx, smallest window", factor) << factor << QSize(700, 600);
        }
    }

    // At every text size the desktop offers, with the banner of an unconfirmed generation over
    // it, nothing on the page is drawn over something else and the page scrolls instead of
    // squeezing its rows.
    void layoutAtTextSizes()
    {
        QFETCH(qreal, factor);
        QFETCH(QSize, size);
        ApplicationFont text(factor);
        MaterialSetup setup;
        // The two versions differ in content: one has only a number, the other a name and an error
        // text that needs room of its own.
        setup.detail.set(QStringLiteral("versions"),
                         JSON::array({version("v2", "completed", {{"versionNumber", 2}}),
                                      version("v1", "failed", {{"name", "初始版本"}, {"error", "生成失败：图片审核未通过。"}})}));
        // Dropping the answer leaves the generation unconfirmed, which is what brings up the
        // banner.
        setup.fixture.service().on("POST", QStringLiteral("workspace/materials/generate"), FakeReply::drop());
        MaterialDetailView &view = setup.open();
        view.resize(size);
        QTest::mouseClick(find<QPushButton>(&view, "generatePicture"), Qt::LeftButton);
        QVERIFY(view.generationSheet());
        QTest::mouseClick(find<QPushButton>(view.generationSheet(), "generationConfirm"), Qt::LeftButton);
        auto *banner = find<TaskBanner>(&view, "taskBanner");
        // All three must hold before anything is measured. A sheet still open or a store still
        // busy could change the page while its geometry is being read.
        QVERIFY2(StoreFixture::waitFor([&] {
                     return banner->isVisible() && !setup.fixture.store().busy() && !view.generationSheet();
                 }),
                 "the banner of the unconfirmed generation did not show");
        TestEnvironment::settleLayouts();
        for (const QString tab : {"detail", "versions"}) {
            view.setTab(tab);
            TestEnvironment::settleLayouts();
            // The overlaps found become the failure message, together with the tab they were found
            // on.
            const QStringList overlaps = WidgetOverlaps::found(&view);
            QVERIFY2(overlaps.isEmpty(), qPrintable(tab + u'\n' + overlaps.join(u'\n')));
            auto *scroll = view.findChild<QScrollArea *>();
            QVERIFY(scroll && scroll->widget());
            QWidget *column = scroll->widget();
            // Wrapped text needs more height the narrower it gets, so a column of that kind is
            // asked at its actual width. Otherwise its minimum size hint decides.
            const int needed = column->hasHeightForWidth() ? column->heightForWidth(column->width())
                                                           : column->minimumSizeHint().height();
            const QString figures = QStringLiteral("%1: column %2x%3 needs %4, view %5 high")
                                        .arg(tab).arg(column->width()).arg(column->height()).arg(needed)
                                        .arg(scroll->viewport()->height());
            // A column may be higher than it needs, as when it fills the view, but a lower one
            // would mean squeezed rows.
            QVERIFY2(column->height() >= needed, qPrintable(figures));
            // Checked in both directions: content of 900 in a view 600 high must scroll, and
            // content of 500 must not.
            QCOMPARE(scroll->verticalScrollBar()->maximum() > 0, needed > scroll->viewport()->height());
        }
    }

    // Being in use takes both the main flag and a completed status. Another version can be chosen
    // only once it is completed, and a main one that failed shows a disabled button.
    void versions_data()
    {
        QTest::addColumn<JSON>("version");
        QTest::addColumn<bool>("main");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("progress");
        QTest::addColumn<bool>("inUse");
        QTest::addColumn<bool>("useEnabled");

        // A name serves as the title as it stands. The last column is not looked at in this row,
        // because the button is hidden while the version is in use.
        QTest::newRow("main completed") << version("v1", "completed", {{"name", "定妆"}}) << true << "定妆" << ""
                                        << true << false;
        // Without a name the title is made from the version number, here 2.
        QTest::newRow("main not completed") << version("v1", "failed", {{"versionNumber", 2}}) << true << "版本 2"
                                            << "" << false << false;
        QTest::newRow("other completed") << version("v2", "completed", {{"versionNumber", 3}}) << false << "版本 3"
                                         << "" << false << true;
        // A processing version that reports no progress is shown at 0%.
        QTest::newRow("processing") << version("v3", "processing", {{"name", "新"}}) << false << "新" << "生成中 · 0%"
                                    << false << false;
    }

    // Tests the card by itself, with no page or store behind it.
    void versions()
    {
        // Within this test the fetched value hides the helper function of the same name.
        QFETCH(JSON, version);
        QFETCH(bool, main);
        QFETCH(QString, title);
        QFETCH(QString, progress);
        QFETCH(bool, inUse);
        QFETCH(bool, useEnabled);

        RemoteImageLoader images;
        MaterialVersionCard card(&images);
        card.display(version, main, false);
        QCOMPARE(card.titleText(), title);
        QCOMPARE(card.progressText(), progress);
        // The card is never shown, so isVisible would be false for everything in it. isVisibleTo
        // asks whether the mark would be seen if the card were.
        QCOMPARE(card.inUseMark()->isVisibleTo(&card), inUse);
        // The mark and the button take each other's place: exactly one of them is there.
        QCOMPARE(card.useButton()->isVisibleTo(&card), !inUse);
        if (!inUse)
            QCOMPARE(card.useButton()->isEnabled(), useEnabled);
    }

    // Makes v1 the main version from its card and checks the request as well as the mark that
    // moves after the page has read its detail again.
    void setVariant()
    {
        MaterialSetup setup;
        FakeService &service = setup.fixture.service();
        const QString path = QStringLiteral("workspace/materials/set-variant");
        service.on("POST", path, FakeReply::envelope(JSON::object()));
        // Both versions are completed and v2 comes first, so v2 counts as the one in use until a
        // variant says otherwise.
        setup.detail.set(QStringLiteral("versions"), JSON::array({version("v2", "completed", {{"imageUrl", "b"}}),
                                                                  version("v1", "completed", {{"imageUrl", "a"}})}));
        MaterialDetailView &view = setup.open();
        view.setTab(QStringLiteral("versions"));
        MaterialVersionCard *card = view.versionCard("v1");
        QVERIFY(card);
        // The first completed version is in use while no variant is marked.
        QVERIFY(view.versionCard("v2")->inUseMark()->isVisibleTo(view.versionCard("v2")));
        // Prepared before the click, so that the read after the request reports v1 as main.
        setup.detail.set(QStringLiteral("variants"), JSON::array({JSON::object({{"isMain", true}, {"versionId", "v1"}})}));
        QTest::mouseClick(card->useButton(), Qt::LeftButton);
        QVERIFY(StoreFixture::waitFor([&] { return card->inUseMark()->isVisibleTo(card); }));
        // The page itself supplies the name and the main flag; the card contributes only the
        // version's id.
        QCOMPARE(service.requestsTo(path).first().json(),
                 JSON::object({{"materialId", "m1"}, {"versionId", "v1"}, {"name", "主版本"}, {"isMain", true}}));
        // The reload must update the existing card and not replace it. The wait above depends on
        // this too, as it keeps using the same pointer.
        QCOMPARE(view.versionCard("v1"), card);
    }

    void screenshots()
    {
        Theme theme(std::make_unique<NoPreference>());
        MaterialSetup setup;
        // Three states side by side, so that one picture of the versions tab shows a running, a
        // completed and a failed version.
        setup.detail.set(QStringLiteral("versions"),
                         JSON::array({version("v3", "processing", {{"progress", 35}, {"name", "雨夜造型"}}),
                                      version("v2", "completed", {{"versionNumber", 2}}),
                                      version("v1", "failed", {{"name", "初始版本"}, {"error", "生成失败：图片审核未通过。"}})}));
        MaterialDetailView &view = setup.open();
        // Two appearances and two tabs give four pictures. The theme is changed on the open page,
        // so they also show how existing widgets are restyled.
        for (const auto &[appearance, mode] : {std::pair{Appearance::light, "light"}, std::pair{Appearance::dark, "dark"}}) {
            theme.apply(appearance);
            for (const QString tab : {"detail", "versions"}) {
                view.setTab(tab);
                QTest::qWait(50);
                TestEnvironment::settleLayouts(); // restyled rows settle their layout before the picture
                const QString path = TestEnvironment::outputDir() + QStringLiteral("/material-%1-%2.png").arg(tab, mode);
                // A picture that cannot be written fails the test, since save reports false.
                QVERIFY(view.grab().save(path));
                qInfo("saved %s", qPrintable(path));
            }
        }
    }
};

MIRAVEL_TEST_MAIN(TestMaterialDetailView, QApplication)
#include "tst_MaterialDetailView.moc"

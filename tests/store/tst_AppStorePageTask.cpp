// The task a storyboard page's banner shows, read from the store as the page reads it, with the
// presses the loopback service receives: the banner and the hold of the generate button follow
// the same receipts, and the automatic reference extraction never takes the generation's place.
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include "core/rules/StoryboardBar.h"

#include <QTest>

#include <memory>
#include <optional>

namespace {

const QString generateVideo = QStringLiteral("workspace/storyboards/generate-video");
const QString detailPath = QStringLiteral("workspace/storyboards/detail");
const Route storyboard(Screen::storyboard, QStringLiteral("p1"), QStringLiteral("e2"), QStringLiteral("s3"));

// A storyboard page's data: versions of these statuses (ids v0, v1, ...) and one model to use.
JSON page(std::initializer_list<const char *> statuses)
{
    QList<JSON> versions;
    int number = 0;
    for (const char *status : statuses)
        versions << JSON::object({{"id", QStringLiteral("v%1").arg(number++)}, {"status", status}, {"type", "video"}});
    return JSON::object({{"id", "s3"},
                         {"versions", JSON::list(versions)},
                         {"models", JSON::object({{"list", JSON::array({JSON::object({{"id", "m1"}})})}})}});
}

// The status the page's banner shows; empty: no banner.
QString bannerStatus(const AppStore &store, const JSON &data)
{
    const std::optional<JSON> task = store.currentTask(storyboard, data);
    return task ? task->text(u"status") : QString();
}

bool generateEnabled(const AppStore &store, const JSON &data)
{
    return storyboardBar(data, store.currentTask(storyboard, data), true, store.busy(), store.lastStoryboardID(),
                         storyboard.item)
        .generateEnabled;
}

// A status refresh of the page, as its poll sends it; `answer` holds the data once it came (null
// when it failed).
QCoro::Task<void> refreshed(AppStore *store, JSON data, std::shared_ptr<std::optional<JSON>> answer)
{
    try {
        *answer = co_await store->refreshStatus(storyboard, data);
    } catch (...) {
        *answer = JSON();
    }
}

bool idle(const AppStore &store)
{
    return StoreFixture::waitFor([&] { return !store.busy(); }, 30000);
}

} // namespace

Q_DECLARE_METATYPE(FakeReply)
Q_DECLARE_METATYPE(std::optional<FakeReply>)

class TestAppStorePageTask final : public QObject {
    Q_OBJECT

private slots:
    // A storyboard video answered 504: the read that comes back, on whichever page the user is
    // when it arrives, settles the banner exactly when it releases the button, and so it stays
    // on every later visit, after a restart too.
    void settlingReadSettlesBannerAndHold_data()
    {
        QTest::addColumn<bool>("sentAfter"); // the read left after the answer
        QTest::addColumn<AppTab>("arrivesOn");
        QTest::addColumn<JSON>("read");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<bool>("enabled");

        const JSON done = page({"completed", "completed"});
        QTest::newRow("video done, arrives on the asset centre")
            << true << AppTab::assets << done << QString() << true;
        QTest::newRow("video done, arrives on the storyboard") << true << AppTab::projects << done << QString() << true;
        QTest::newRow("nothing new, arrives on the asset centre")
            << true << AppTab::assets << page({"completed"}) << QString() << true;
        QTest::newRow("video running, arrives on the asset centre")
            << true << AppTab::assets << page({"completed", "processing"}) << "processing" << false;
        QTest::newRow("sent before the answer, arrives on the asset centre")
            << false << AppTab::assets << done << "unknown" << false;
    }

    void settlingReadSettlesBannerAndHold()
    {
        QFETCH(bool, sentAfter);
        QFETCH(AppTab, arrivesOn);
        QFETCH(JSON, read);
        QFETCH(QString, banner);
        QFETCH(bool, enabled);

        StoreFixture fixture(QStringLiteral("T"));
        FakeService &service = fixture.service();
        service.on("POST", generateVideo, FakeReply::httpStatus(504));
        service.on("GET", detailPath, FakeReply::held());
        AppStore *store = &fixture.store();
        store->selectTeam(JSON::object({{"id", "7"}}));
        store->setSelectedTab(AppTab::projects);
        const JSON shown = page({"completed"});

        const auto answer = std::make_shared<std::optional<JSON>>();
        quint64 number = 0;
        const auto startRead = [&] {
            number = store->startRead();
            refreshed(store, shown, answer);
            return StoreFixture::waitFor([&] { return service.heldCount() == 1; }, 30000);
        };
        if (!sentAfter)
            QVERIFY2(startRead(), "the read never reached the service");
        store->action(generateVideo, JSON::object(), storyboard, shown, this, [](JSON) {});
        QVERIFY(idle(*store));
        QCOMPARE(bannerStatus(*store, shown), QStringLiteral("unknown"));
        if (sentAfter)
            QVERIFY2(startRead(), "the read never reached the service");

        // The user is elsewhere when the read arrives, and comes back after it.
        store->setSelectedTab(arrivesOn);
        service.release(FakeReply::envelope(read));
        QVERIFY2(StoreFixture::waitFor([&] { return answer->has_value(); }, 30000), "the read never ended");
        const JSON data = **answer;
        QVERIFY(data.isObject());
        store->reconcileTasks(storyboard, data, number);
        store->setSelectedTab(AppTab::projects);

        QCOMPARE(bannerStatus(*store, data), banner);
        QCOMPARE(generateEnabled(*store, data), enabled);
        // Nothing to wait for once nothing is shown.
        QCOMPARE(store->needsPolling(storyboard, data), !banner.isEmpty());

        fixture.restart();
        store = &fixture.store();
        store->selectTeam(JSON::object({{"id", "7"}}));
        QCOMPARE(bannerStatus(*store, data), banner);
        QCOMPARE(generateEnabled(*store, data), enabled);

        // The service sees a press exactly when the button is live.
        service.on("POST", generateVideo, FakeReply::envelope(JSON::object({{"taskStatus", "pending"}})));
        store->action(generateVideo, JSON::object(), storyboard, data, this, [](JSON) {});
        QVERIFY(idle(*store));
        QTest::qWait(50); // room for a request to arrive, were one sent
        QCOMPARE(service.requestsTo(generateVideo).size(), enabled ? 2 : 1);
    }

    // The automatic reference extraction holds its own button and tells its own outcome (on the
    // banner too while nothing else is shown there); the banner and the generate button stay with
    // the storyboard's generation, whatever became of either.
    void referenceExtractionLeavesTheGenerationOnTheBanner_data()
    {
        QTest::addColumn<std::optional<FakeReply>>("generation"); // none: no generation pressed
        QTest::addColumn<JSON>("data");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<FakeReply>("extraction");
        QTest::addColumn<QString>("extractionStatus");

        const QList<std::tuple<const char *, FakeReply, JSON, const char *>> generations{
            {"video running", FakeReply::envelope(JSON::object({{"taskStatus", "processing"}, {"versionId", "v1"}})),
             page({"completed", "processing"}), "processing"},
            {"video failed", FakeReply::httpStatus(500), page({"completed"}), "failed"},
            {"video unconfirmed", FakeReply::httpStatus(504), page({"completed"}), "unknown"},
        };
        const QList<std::tuple<const char *, FakeReply, const char *>> extractions{
            {"extraction succeeds", FakeReply::envelope(JSON::object({{"list", JSON::array()}})), "results_available"},
            {"extraction fails", FakeReply::httpStatus(500), "failed"},
            {"extraction unknown", FakeReply::httpStatus(504), "unknown"},
        };
        for (const auto &[extractionName, extraction, status] : extractions) {
            for (const auto &[generationName, generation, data, banner] : generations)
                QTest::addRow("%s, %s", generationName, extractionName)
                    << std::optional<FakeReply>(generation) << data << QString::fromUtf8(banner) << extraction
                    << QString::fromUtf8(status);
            // With nothing else to show, the banner tells the extraction's own outcome.
            QTest::addRow("no video, %s", extractionName)
                << std::optional<FakeReply>() << page({"completed"}) << QString() << extraction
                << QString::fromUtf8(status);
        }
    }

    void referenceExtractionLeavesTheGenerationOnTheBanner()
    {
        QFETCH(std::optional<FakeReply>, generation);
        QFETCH(JSON, data);
        QFETCH(QString, banner);
        QFETCH(FakeReply, extraction);
        QFETCH(QString, extractionStatus);

        const QString related = QStringLiteral("workspace/storyboards/related-materials");
        StoreFixture fixture(QStringLiteral("T"));
        if (generation)
            fixture.service().on("POST", generateVideo, *generation);
        fixture.service().on("GET", related, extraction);
        AppStore &store = fixture.store();
        store.selectTeam(JSON::object({{"id", "7"}}));

        fixture.setClock(1000);
        if (generation) {
            store.action(generateVideo, JSON::object(), storyboard, page({"completed"}), this, [](JSON) {});
            QVERIFY(idle(store));
        }
        // The extraction is the newer of the two.
        fixture.setClock(2000);
        store.extractStoryboardMaterials(storyboard, this, [](JSON) {});
        QVERIFY(idle(store));
        QCOMPARE(fixture.service().requestsTo(related).size(), 1);
        QCOMPARE(store.referenceExtractionUnconfirmed(storyboard), extractionStatus == u"unknown");

        const std::optional<JSON> task = store.currentTask(storyboard, data);
        if (generation) {
            QVERIFY(task.has_value());
            QCOMPARE(task->text(u"label"), QStringLiteral("分镜视频生成"));
            QCOMPARE(task->text(u"status"), banner);
        } else if (extractionStatus == u"results_available") {
            QCOMPARE(task, std::nullopt);
        } else {
            QVERIFY(task.has_value());
            QCOMPARE(task->text(u"label"), QStringLiteral("参考素材提取"));
            QCOMPARE(task->text(u"status"), extractionStatus);
        }
        // Only a generation that runs or is unconfirmed holds the button and keeps the page polling.
        const bool waiting = banner == u"processing" || banner == u"unknown";
        QCOMPARE(generateEnabled(store, data), !waiting);
        QCOMPARE(store.needsPolling(storyboard, data), waiting || extractionStatus == u"unknown");
    }
};

MIRAVEL_TEST_MAIN(TestAppStorePageTask, QCoreApplication)
#include "tst_AppStorePageTask.moc"

#include "support/RunSync.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include "store/InspirationStore.h"

#include <QTest>

namespace {

FakeReply rows(const QList<JSON> &list)
{
    return FakeReply::envelope(JSON::object({{"list", JSON::list(list)}, {"hasMore", true}}));
}

// Answers every request of a binding; `failing` names a model type or path to fail with `code`.
void answer(StoreFixture &fixture, const QString &failing = {}, qint64 code = 500)
{
    fixture.service().onAny([failing, code](const RecordedRequest &request) {
        const QString path = request.apiPath();
        if (!failing.isEmpty() && (path == failing || request.query.contains(QStringLiteral("type=") + failing)))
            return FakeReply::envelope(JSON(), code, QStringLiteral("失败"));
        if (path == u"models")
            return rows({JSON::object({{"id", request.query}})});
        if (path == u"workspace/open-gen/skills")
            return rows({JSON::object({{"id", "s1"}})});
        if (path == u"workspace/open-gen/conversations")
            return rows({JSON::object({{"id", "c1"}}), JSON::object({{"id", "c2"}})});
        return FakeReply::envelope(JSON::object());
    });
}

QStringList pathsOf(const QList<RecordedRequest> &requests)
{
    QStringList paths;
    for (const RecordedRequest &request : requests)
        paths.append(request.apiPath() + (request.query.isEmpty() ? QString() : u'?' + request.query));
    return paths;
}

} // namespace

class TestInspirationStore final : public QObject {
    Q_OBJECT

private slots:
    void bindLoadsTheWorkspace()
    {
        StoreFixture fixture(QStringLiteral("T"));
        answer(fixture);
        InspirationStore &store = *fixture.store().inspiration();
        store.bind(QStringLiteral("7"));
        QVERIFY(store.loading());
        QVERIFY(StoreFixture::waitFor([&] { return !store.loading(); }));

        const auto requests = fixture.service().requests();
        QCOMPARE(pathsOf(requests),
                 (QStringList{"models?sceneKey=open-gen&type=image", "models?sceneKey=open-gen&type=video",
                              "models?sceneKey=open-gen&type=llm", "workspace/open-gen/skills",
                              "workspace/open-gen/conversations?pageSize=20"}));
        for (const RecordedRequest &request : requests) {
            QCOMPARE(request.method, QByteArray("GET"));
            QCOMPARE(request.header("i-team-id"), QByteArray("7"));
        }
        QCOMPARE(store.models().keys(), (QStringList{"image", "llm", "video"}));
        QCOMPARE(store.skills().size(), 1);
        QCOMPARE(store.conversations().size(), 2);
        QVERIFY(store.hasMoreConversations());
        QVERIFY(store.setupErrors().isEmpty());
        QVERIFY(!store.error());

        fixture.service().clearRequests();
        store.bind(QStringLiteral("7"));
        QVERIFY(!store.loading());
        QCOMPARE(store.conversations().size(), 2);

        fixture.settings().setValue(QStringLiteral("inspiration_uncertain:"), true);
        store.bind(QString());
        QVERIFY(store.conversations().isEmpty());
        QCOMPARE(store.models(), JSON::object());
        QVERIFY(store.uncertain());
        QTest::qWait(30);
        QVERIFY(fixture.service().requests().isEmpty());
    }

    void failures_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QStringList>("setupErrors");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("video list") << "video" << qint64(500) << QStringList{"视频模型加载失败"} << "" << false;
        QTest::newRow("skills") << "workspace/open-gen/skills" << qint64(500) << QStringList{"技能加载失败"} << ""
                                << false;
        QTest::newRow("conversations") << "workspace/open-gen/conversations" << qint64(500) << QStringList{}
                                       << "失败" << false;
        QTest::newRow("expired") << "image" << qint64(1006) << QStringList{} << "" << true;
    }

    void failures()
    {
        QFETCH(QString, failing);
        QFETCH(qint64, code);
        QFETCH(QStringList, setupErrors);
        QFETCH(QString, error);
        QFETCH(bool, signedOut);
        StoreFixture fixture(QStringLiteral("T"));
        answer(fixture, failing, code);
        AppStore &app = fixture.store();
        InspirationStore &store = *app.inspiration();
        fixture.settings().setValue(QStringLiteral("inspiration_uncertain:7"), true);
        store.bind(QStringLiteral("7"));
        QVERIFY(store.uncertain());
        QVERIFY(StoreFixture::waitFor([&] { return !store.loading(); }));
        QTest::qWait(20);

        QCOMPARE(store.setupErrors(), setupErrors);
        QCOMPARE(store.error().value_or(QString()), error);
        QCOMPARE(app.token().isEmpty(), signedOut);
        if (signedOut) {
            QCOMPARE(fixture.service().requests().size(), 1);
            QCOMPARE(app.error(), std::optional<QString>(QStringLiteral("失败")));
        }
        if (failing == u"video")
            QCOMPARE(store.models().keys(), (QStringList{"image", "llm"}));
        if (!error.isEmpty())
            QCOMPARE(store.models(), JSON::object());
    }

    void switchingDropsTheOldWorkspace()
    {
        StoreFixture fixture(QStringLiteral("T"));
        fixture.service().enqueue("GET", QStringLiteral("models"), FakeReply::held());
        answer(fixture);
        InspirationStore &store = *fixture.store().inspiration();
        store.bind(QStringLiteral("a"));
        QVERIFY(StoreFixture::waitFor([&] { return fixture.service().heldCount() == 1; }));
        store.bind(QStringLiteral("b"));
        QVERIFY(StoreFixture::waitFor([&] { return !store.loading(); }));
        fixture.service().releaseAll(rows({}));
        QTest::qWait(50);
        QCOMPARE(store.teamID(), QStringLiteral("b"));
        QCOMPARE(store.conversations().size(), 2);
        QCOMPARE(fixture.service().requestsTo(QStringLiteral("workspace/open-gen/conversations")).size(), 1);
        QVERIFY(!store.error());
    }
};

MIRAVEL_TEST_MAIN(TestInspirationStore, QCoreApplication)
#include "tst_InspirationStore.moc"

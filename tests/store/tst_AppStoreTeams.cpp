/*
 * Checks how AppStore keeps the workspace list, the selected workspace, the remembered preference
 * "team" and the open project path in step when teams are reloaded, picked or created. Each test
 * builds its own StoreFixture and sets up replies on the FakeService before it touches the store.
 * A reply given with enqueue is used up first, and one given with on answers the requests after
 * it. reloadTeams is awaited through runSync, while selectTeam, createTeam and bootstrap return at
 * once, so their later effects are polled with waitFor.
 */
#include "support/RunSync.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include "store/AssetCenterStore.h"
#include "store/IAPStore.h"
#include "store/InspirationStore.h"

#include "core/Errors.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include <QCoro/QCoroTimer>

using namespace std::chrono_literals;

namespace {

// The id is taken as JSON so that a row can use a string or a number. The store reports both as
// text, so the number 12 is compared as "12".
JSON team(const JSON &id, const QString &name)
{
    return JSON::object({{"id", id}, {"name", name}});
}

FakeReply listReply(const QList<JSON> &teams)
{
    return FakeReply::envelope(JSON::object({{"list", JSON::list(teams)}}));
}

// Keeps a write running for 30 ms, long enough for a selection to be attempted while the store is
// busy.
QCoro::Task<void> shortWait()
{
    co_await QCoro::sleepFor(30ms);
}

} // namespace

class TestAppStoreTeams final : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the state before the reload, the reply to it and the state wanted after it.
    // "-" stands for none because an empty string already means that no earlier reload was made.
    void reload_data()
    {
        QTest::addColumn<QString>("remembered"); // preference "team"; "-" for none
        QTest::addColumn<QString>("selected");   // workspace selected by an earlier reload
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QList<JSON>>("list");
        QTest::addColumn<QString>("expected");    // selected id afterwards; "-" for none
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<bool>("reselected");     // the selection ran again (path cleared)

        // The ids are of both kinds on purpose: the preference is stored as text, so a remembered
        // "12" has to match the number 12.
        const QList<JSON> two{team("a", "甲"), team(12, "乙")};
        QTest::newRow("fresh") << "-" << "" << false << two << "a" << "甲" << true;
        QTest::newRow("remembered number") << "12" << "" << false << two << "12" << "乙" << true;
        // A remembered id that the list no longer has gives way to the first entry, here "a".
        QTest::newRow("remembered gone") << "zz" << "" << false << two << "a" << "甲" << true;
        // Renamed on the service: the new name shows, the selection itself does not start over.
        QTest::newRow("renamed follows") << "-" << "a" << false << QList<JSON>{team("a", "新名")} << "a" << "新名" << false;
        // Losing the selected workspace counts as a new selection: "b" takes over and the open
        // project path, which belonged to "a", is cleared.
        QTest::newRow("selected gone") << "-" << "a" << false << QList<JSON>{team("b", "丙")} << "b" << "丙" << true;
        QTest::newRow("empty list") << "-" << "a" << false << QList<JSON>{} << "-" << "" << true;
        // A failed reload changes nothing, so the workspace keeps the name from the earlier list.
        QTest::newRow("failure") << "-" << "a" << true << QList<JSON>{} << "a" << "旧名" << false;
        // Nothing was selected before and nothing can be now, so no selection runs and the path
        // stays open.
        QTest::newRow("no workspace") << "-" << "" << false << QList<JSON>{} << "-" << "" << false;
    }

    // Runs up to two reloads: the first, made only for rows with an earlier selection, sets the
    // scene, and the second is the one under test.
    void reload()
    {
        QFETCH(QString, remembered);
        QFETCH(QString, selected);
        QFETCH(bool, fails);
        QFETCH(QList<JSON>, list);
        QFETCH(QString, expected);
        QFETCH(QString, expectedName);
        QFETCH(bool, reselected);

        // "-" leaves the key unset, which is not the same as storing an empty id.
        StoreFixture fixture(QStringLiteral("T"), [&](QSettings &settings) {
            if (remembered != u"-")
                settings.setValue(QStringLiteral("team"), remembered);
        });
        fixture.answerWorkspaceLoads();
        AppStore &store = fixture.store();
        if (!selected.isEmpty()) {
            fixture.service().enqueue("GET", QStringLiteral("team/list"), listReply({team(selected, "旧名")}));
            runSync(store.reloadTeams());
            QCOMPARE(store.teamID(), selected);
        }
        // Set after the first reload, because a selection clears the path. If it is empty at the
        // end, the second reload must have run a selection.
        store.setProjectPath({Route{Screen::project, "p1"}});
        const QList<JSON> teamsBefore = store.teams();

        fixture.service().enqueue("GET", QStringLiteral("team/list"),
                                  fails ? FakeReply::envelope(JSON(), 500, "忙") : listReply(list));
        // runSyncError hands back the exception instead of letting it escape, and a null pointer
        // means that the reload succeeded.
        const std::exception_ptr error = runSyncError(store.reloadTeams());
        QCOMPARE(bool(error), fails);

        QCOMPARE(store.teams(), fails ? teamsBefore : list);
        if (expected == u"-") {
            QVERIFY(!store.team());
        } else {
            QVERIFY(store.team());
            QCOMPARE(store.teamID(), expected);
            QCOMPARE(store.team()->text(u"name"), expectedName);
        }
        QCOMPARE(store.projectPath().isEmpty(), reselected);
        // With no workspace left, the preference and both child stores must hold an empty id
        // rather than the old one.
        const QString id = expected == u"-" ? QString() : expected;
        // The preference is left unchecked in the "no workspace" row, where no selection ever ran.
        if (reselected || !selected.isEmpty())
            QCOMPARE(fixture.settings().value(QStringLiteral("team")).toString(), id);
        QCOMPARE(store.inspiration()->teamID(), id);
        QCOMPARE(store.assets()->team(), id);
    }

    // Picks a workspace three times: during a write, when it is ignored; when idle, when it takes
    // effect; and once more while already selected.
    void selectingFromTheInterface()
    {
        StoreFixture fixture(QStringLiteral("T"));
        fixture.answerWorkspaceLoads();
        fixture.service().on("GET", QStringLiteral("team/list"), listReply({team("a", "甲"), team("b", "乙")}));
        AppStore &store = fixture.store();
        runSync(store.reloadTeams());
        // Lets the capability request for "a" arrive first, so that it is among those cleared
        // before the second pick.
        QVERIFY(StoreFixture::waitFor([&] {
            return !fixture.service().requestsTo(QStringLiteral("order/payment/capabilities")).isEmpty();
        }));
        store.setShowTeams(true);
        store.setProjectPath({Route{Screen::project, "p1"}});

        // Ignored while a write runs; the sheet stays open.
        store.write([] { return shortWait(); });
        store.selectTeam(store.teams().at(1));
        QCOMPARE(store.teamID(), QStringLiteral("a"));
        QVERIFY(store.showTeams());
        // The write has to end first, or the next pick would be ignored as well.
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));

        fixture.service().clearRequests();
        store.selectTeam(store.teams().at(1));
        QCOMPARE(store.teamID(), QStringLiteral("b"));
        QVERIFY(!store.showTeams());
        QVERIFY(store.projectPath().isEmpty());
        QCOMPARE(fixture.settings().value(QStringLiteral("team")).toString(), QStringLiteral("b"));
        QCOMPARE(store.inspiration()->teamID(), QStringLiteral("b"));
        // The purchase capability belongs to the workspace, so it is asked again.
        QVERIFY(StoreFixture::waitFor([&] {
            // Only a request whose header names "b" counts, so a late one for "a" cannot satisfy
            // the check.
            const auto asked = fixture.service().requestsTo(QStringLiteral("order/payment/capabilities"));
            return std::any_of(asked.cbegin(), asked.cend(),
                               [](const RecordedRequest &request) { return request.header("i-team-id") == "b"; });
        }));

        // Selecting the selected workspace again still starts over in the projects area.
        store.setProjectPath({Route{Screen::project, "p2"}});
        // Unlike a reload that finds the selected workspace still listed, a pick by hand clears
        // the path even though the id stays "b".
        store.selectTeam(store.teams().at(1));
        QVERIFY(store.projectPath().isEmpty());
    }

    // A workspace chosen while the start-up bootstrap runs gets its own purchase capability; the
    // answer asked for the workspace the bootstrap chose is dropped. The bootstrap's choice is
    // asked once.
    void workspaceChosenDuringBootstrapAsksItsCapability()
    {
        StoreFixture fixture(QStringLiteral("T"));
        fixture.answerWorkspaceLoads();
        FakeService &service = fixture.service();
        const QString capabilities = QStringLiteral("order/payment/capabilities");
        service.on("GET", QStringLiteral("auth/profile"), FakeReply::envelope(JSON::object({{"name", "林"}})));
        service.on("GET", QStringLiteral("team/list"), listReply({team("a", "甲"), team("b", "乙")}));
        // Only "b" is granted purchases, so enabled() can turn true only through the answer asked
        // for "b".
        service.on("GET", capabilities, [](const RecordedRequest &request) {
            return FakeReply::envelope(JSON::object({{"appleIAP", request.header("i-team-id") == "b"}}));
        });
        // The first capability request, which the bootstrap sends for "a", takes this held reply.
        // Later ones fall through to the handler above.
        service.enqueue("GET", capabilities, FakeReply::held());
        AppStore &store = fixture.store();
        store.bootstrap();
        // One held request means that the bootstrap has chosen "a" and is now waiting for its
        // capability.
        QVERIFY(StoreFixture::waitFor([&] { return service.heldCount() == 1; }));
        QCOMPARE(store.teamID(), QStringLiteral("a"));

        store.selectTeam(store.teams().at(1));
        QVERIFY(StoreFixture::waitFor([&] { return store.iap()->enabled(); }));
        // The answer for "a" arrives last and says false. Were it applied, it would switch off
        // what "b" was granted.
        service.release(FakeReply::envelope(JSON::object({{"appleIAP", false}})));
        QVERIFY(StoreFixture::waitFor([&] { return !store.bootstrapping(); }));
        // Leaves time for a late overwrite or a repeated request to show up before the final
        // checks.
        QTest::qWait(50);
        QVERIFY(store.iap()->enabled());
        QStringList asked;
        for (const RecordedRequest &request : service.requestsTo(capabilities))
            asked << QString::fromUtf8(request.header("i-team-id"));
        // The exact list proves both the order and that each workspace was asked once.
        QCOMPARE(asked, (QStringList{"a", "b"}));
    }

    // Only spaces and tabs make a name blank. A line break counts as content, so "\n" is sent.
    void create_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("sent");
        QTest::newRow("spaces and tabs") << " \t  " << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("leading space") << " 新空间" << true;
        QTest::newRow("line break counts") << "\n" << true;
    }

    void create()
    {
        QFETCH(QString, name);
        QFETCH(bool, sent);
        StoreFixture fixture(QStringLiteral("T"));
        fixture.answerWorkspaceLoads();
        // The queued reply serves the reload made here, and the standing one below serves the
        // reload that follows the creation, when the new workspace is listed.
        fixture.service().enqueue("GET", QStringLiteral("team/list"), listReply({team("a", "甲")}));
        fixture.service().on("GET", QStringLiteral("team/list"), listReply({team("a", "甲"), team(12, "新")}));
        // The id comes back as the string "12" while the list holds the number 12, so the two must
        // be matched as text.
        fixture.service().on("POST", QStringLiteral("team/create"), FakeReply::envelope(JSON::object({{"id", "12"}})));
        AppStore &store = fixture.store();
        runSync(store.reloadTeams());

        store.createTeam(name, QStringLiteral(" 说明 "));
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        const auto requests = fixture.service().requestsTo(QStringLiteral("team/create"));
        // A blank name is refused before anything is sent, and the selection stays as it was.
        if (!sent) {
            QVERIFY(requests.isEmpty());
            QCOMPARE(store.error(), std::optional<QString>(QStringLiteral("请填写空间名称")));
            QCOMPARE(store.teamID(), QStringLiteral("a"));
            return;
        }
        QCOMPARE(requests.size(), 1);
        // Name and description go out untrimmed, with their outer spaces.
        QCOMPARE(requests.first().json(), JSON::object({{"name", name}, {"description", " 说明 "}}));
        QCOMPARE(store.notice(), std::optional<QString>(QStringLiteral("工作空间已创建")));
        QCOMPARE(store.teams().size(), 2);
        QCOMPARE(store.teamID(), QStringLiteral("12"));
        QVERIFY(!store.error());
    }

    // The service answers with the id that is already selected. The cleared path shows that a
    // creation runs the selection anyway, where a plain reload would have kept the path.
    void createSelectsEvenWhenSelected()
    {
        StoreFixture fixture(QStringLiteral("T"));
        fixture.answerWorkspaceLoads();
        fixture.service().on("GET", QStringLiteral("team/list"), listReply({team("a", "甲"), team("b", "乙")}));
        fixture.service().on("POST", QStringLiteral("team/create"), FakeReply::envelope(JSON::object({{"id", "a"}})));
        AppStore &store = fixture.store();
        runSync(store.reloadTeams());
        store.setProjectPath({Route{Screen::project, "p1"}});
        store.createTeam(QStringLiteral("甲"), QString());
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        QCOMPARE(store.teamID(), QStringLiteral("a"));
        QVERIFY(store.projectPath().isEmpty());
    }

    // The creation succeeds and only the reload after it fails. Notice and error are then both
    // set, and the selection stays on "a" although the created id is "b".
    void createThenReloadFails()
    {
        StoreFixture fixture(QStringLiteral("T"));
        fixture.answerWorkspaceLoads();
        fixture.service().enqueue("GET", QStringLiteral("team/list"), listReply({team("a", "甲")}));
        fixture.service().on("GET", QStringLiteral("team/list"), FakeReply::envelope(JSON(), 500, "列表失败"));
        fixture.service().on("POST", QStringLiteral("team/create"), FakeReply::envelope(JSON::object({{"id", "b"}})));
        AppStore &store = fixture.store();
        runSync(store.reloadTeams());
        store.createTeam(QStringLiteral("乙"), QString());
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        QCOMPARE(store.notice(), std::optional<QString>(QStringLiteral("工作空间已创建")));
        QCOMPARE(store.error(), std::optional<QString>(QStringLiteral("列表失败")));
        QCOMPARE(store.teamID(), QStringLiteral("a"));
    }
};

MIRAVEL_TEST_MAIN(TestAppStoreTeams, QCoreApplication)
#include "tst_AppStoreTeams.moc"

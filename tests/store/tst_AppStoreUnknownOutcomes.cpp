// Every operation that spends points holds its next press back while its outcome is unknown: a
// gateway's 502 or 504, an answer that cannot be read, a connection dropped after sending or a
// wait that ran out may all hide work the service took and charged. Only a read sent after the
// answer settles it; what the loopback service receives is counted.
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include "core/rules/Labels.h"

#include <QTest>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

const Route project(Screen::global, QStringLiteral("p1"));
const Route episode(Screen::episode, QStringLiteral("p1"), QStringLiteral("e2"));
const Route storyboard(Screen::storyboard, QStringLiteral("p1"), QStringLiteral("e2"), QStringLiteral("s3"));
const Route material(Screen::material, QStringLiteral("p1"), QStringLiteral("e2"), QStringLiteral("m3"));

JSON versions(std::initializer_list<const char *> statuses)
{
    QList<JSON> list;
    int number = 0;
    for (const char *status : statuses)
        list.append(JSON::object({{"id", QStringLiteral("v%1").arg(number++)}, {"status", status}, {"taskId", "t"}}));
    return JSON::object({{"versions", JSON::list(list)}});
}

JSON storyboards(std::initializer_list<const char *> ids)
{
    QList<JSON> list;
    for (const char *id : ids)
        list.append(JSON::object({{"id", id}}));
    return JSON::object({{"storyboards", JSON::object({{"list", JSON::list(list)}})}});
}

// One charged operation: where it is pressed from, what its page shows then, and what a read of
// that page brings when it shows no work of the press and when it shows the work.
struct Operation {
    QByteArray method;
    QString path;
    Route route;
    JSON shown;
    JSON noWork;
    JSON work;           // null: no read of its page can show the work
    bool heldByTheWork;  // the work shown holds the press back by itself (a generation that runs)
};

Operation operation(const QString &name)
{
    if (name == u"script analysis")
        return {"POST", QStringLiteral("workspace/project/analyze"), project, JSON::object(), JSON::object(),
                JSON::object({{"globalStatus", JSON::object({{"episodes", "processing"}})}}), false};
    if (name == u"storyboard extraction")
        return {"POST", QStringLiteral("workspace/storyboards/extract"), episode, storyboards({"s1"}),
                storyboards({"s1"}), storyboards({"s1", "s2"}), false};
    // Without the list at the press, storyboards a read shows cannot be told from earlier ones.
    if (name == u"storyboard extraction, list not loaded")
        return {"POST", QStringLiteral("workspace/storyboards/extract"), episode, JSON::object(),
                storyboards({"s1"}), storyboards({"s1", "s2"}), false};
    if (name == u"storyboard extraction, list failed")
        return {"POST", QStringLiteral("workspace/storyboards/extract"), episode,
                JSON::object({{"storyboardsError", "加载失败"}}), storyboards({"s1"}), storyboards({"s1", "s2"}),
                false};
    if (name == u"material extraction")
        return {"POST", QStringLiteral("workspace/materials/extract-episode"), episode, storyboards({"s1"}),
                storyboards({"s1"}), JSON(), false};
    if (name == u"storyboard video")
        return {"POST", QStringLiteral("workspace/storyboards/generate-video"), storyboard, versions({}),
                versions({"completed"}), versions({"completed", "processing"}), true};
    if (name == u"material image")
        return {"POST", QStringLiteral("workspace/materials/generate"), material, versions({}),
                versions({"completed"}), versions({"completed", "processing"}), true};
    return {"GET", QStringLiteral("workspace/storyboards/related-materials"), storyboard, versions({}),
            versions({"completed"}), JSON(), false};
}

// Sends one read on the client; `answer` says how it ended once it did.
QCoro::Task<void> read(std::shared_ptr<APIClient> client, std::shared_ptr<std::optional<bool>> answer)
{
    try {
        co_await client->request(QStringLiteral("auth/profile"));
        *answer = true;
    } catch (...) {
        *answer = false;
    }
}

} // namespace

Q_DECLARE_METATYPE(FakeReply)

class TestAppStoreUnknownOutcomes final : public QObject {
    Q_OBJECT

private slots:
    void heldUntilALaterRead_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("then"); // what happens before the second press
        QTest::addColumn<int>("sent");     // presses the service received in all

        const QList<std::pair<const char *, FakeReply>> failures{
            {"502", FakeReply::httpStatus(502, "<html>Bad Gateway</html>")},
            {"504", FakeReply::httpStatus(504)},
            {"unreadable 2xx", FakeReply::raw("<html>网关</html>", 200, "text/html")},
            {"dropped after sending", FakeReply::drop()},
            {"time-out", FakeReply::held()},
        };
        for (const char *name : {"script analysis", "storyboard extraction", "storyboard extraction, list not loaded",
                                 "storyboard extraction, list failed", "material extraction", "storyboard video",
                                 "material image", "reference extraction"}) {
            const Operation charged = operation(QString::fromUtf8(name));
            for (const auto &[failure, reply] : failures) {
                const auto row = [&](const char *then, int sent) {
                    QTest::addRow("%s, %s, %s", name, failure, then) << QString::fromUtf8(name) << reply
                                                                     << QString::fromUtf8(then) << sent;
                };
                row("no read", 1);
                // Data asked for before the answer came cannot tell what the service made of it.
                row("a read sent before the answer", 1);
                row("a read that shows no work", 2);
                if (!charged.work.isNull())
                    row("a read that shows the work", charged.heldByTheWork ? 1 : 2);
            }
        }
    }

    void heldUntilALaterRead()
    {
        QFETCH(QString, name);
        QFETCH(FakeReply, reply);
        QFETCH(QString, then);
        QFETCH(int, sent);

        const Operation charged = operation(name);
        StoreFixture fixture(QStringLiteral("T"));
        // Only a time-out row waits for the client to give up.
        const bool timeOut = reply.mode == FakeReply::Mode::hold;
        const std::unique_ptr<AppStore> quick = timeOut ? fixture.quickStore(1000ms) : nullptr;
        AppStore &store = quick ? *quick : fixture.store();
        FakeService &service = fixture.service();
        service.on(charged.method, charged.path, reply);
        // Kept open: a press after a warm-up is written at once on a connection already made.
        service.onAny([](const RecordedRequest &) {
            return FakeReply::envelope(JSON::object({{"list", JSON::array()}})).keptAlive();
        });
        store.selectTeam(JSON::object({{"id", "7"}}));
        const QString label = operationLabel(charged.path).value_or(QStringLiteral("(no label)"));

        // The client's wait starts when the request is sent: in a time-out row the connection and
        // its handshake are made beforehand, so the wait can only run out once the request is written.
        const auto warmUp = [&] {
            // A read that itself runs out of time (a slow handshake) is sent again.
            for (int attempt = 0; timeOut && attempt < 20; ++attempt) {
                const auto answer = std::make_shared<std::optional<bool>>();
                read(store.api(), answer);
                if (!StoreFixture::waitFor([&] { return answer->has_value(); }, 30000))
                    return false;
                if (**answer)
                    return true;
            }
            return !timeOut;
        };
        const auto press = [&](const JSON &data) {
            if (charged.method == "GET")
                store.extractStoryboardMaterials(charged.route, this, [](JSON) {});
            else
                store.action(charged.path, JSON::object(), charged.route, data, this, [](JSON) {});
        };
        const auto idle = [&] { return StoreFixture::waitFor([&] { return !store.busy(); }, 30000); };
        const QString key = QStringLiteral("operation:7:%1:%2:%3:%4")
                                .arg(charged.route.project, charged.route.episode, charged.route.item, charged.path);
        const auto unsettled = [&] {
            const JSON receipt = store.receipts().value(key);
            return receipt.text(u"status") == u"unknown" && !receipt.flag(u"settled");
        };

        const quint64 early = store.startRead();
        QVERIFY2(warmUp(), "the warm-up request got no answer");
        press(charged.shown);
        QVERIFY(idle());
        QCOMPARE(service.requestsTo(charged.path).size(), 1);
        // What the first press left, looked at once the presses are counted.
        const bool unknown = unsettled();
        const QString cause = store.receipts().value(key).text(u"error");
        const std::optional<QString> notice = store.notice();
        const std::optional<QString> alert = store.error();

        JSON data = charged.shown;
        if (then == u"a read sent before the answer") {
            data = charged.noWork;
            store.reconcileTasks(charged.route, data, early);
        } else if (then == u"a read that shows no work") {
            data = charged.noWork;
            store.reconcileTasks(charged.route, data, store.startRead());
        } else if (then == u"a read that shows the work") {
            data = charged.work;
            store.reconcileTasks(charged.route, data, store.startRead());
        }
        const bool stillHeld = unsettled();

        store.setNotice(std::nullopt);
        QVERIFY2(warmUp(), "the warm-up request got no answer");
        press(data);
        const bool refused = !store.busy();
        const std::optional<QString> refusal = store.notice();
        QVERIFY(idle());
        QTest::qWait(50); // room for a request to arrive, were one sent
        QCOMPARE(service.requestsTo(charged.path).size(), sent);
        // Refused at once, and told.
        if (sent == 1) {
            QVERIFY(refused);
            QVERIFY(refusal.has_value());
        }

        // Unknown, with its cause and a notice naming the operation, never an alert.
        QVERIFY(unknown);
        QVERIFY(!cause.isEmpty());
        QCOMPARE(notice, std::optional<QString>(label + QStringLiteral(" 结果尚未确认，请刷新查看")));
        QCOMPARE(alert, std::nullopt);
        QCOMPARE(stillHeld, then == u"no read" || then.contains(u"before"));
    }
};

MIRAVEL_TEST_MAIN(TestAppStoreUnknownOutcomes, QCoreApplication)
#include "tst_AppStoreUnknownOutcomes.moc"

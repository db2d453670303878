/*
 * Takes AppStore::upload through its whole course: a signing request, a PUT of the file to the
 * signed address, then the notice and the page's callback with the public address. FakeService
 * plays both the signing service and the storage. An upload that was admitted removes the picked
 * copy whether it succeeds or fails, while one refused because the store is busy leaves the copy
 * to the caller. The callback is tied to a context object and is skipped once that object is gone.
 */
#include "support/RunSync.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include "core/LocalFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <QCoro/QCoroTimer>

using namespace std::chrono_literals;

namespace {

// Ten bytes long, which the size limit row relies on: its limit of 9 is one byte too small.
const QByteArray content("0123456789");

// Occupies the store for 50 ms so that an upload can be tried while another action runs.
QCoro::Task<void> shortWait()
{
    co_await QCoro::sleepFor(50ms);
}

// A picked file's private copy, in its own folder as the picker makes it.
LocalFile pickedCopy()
{
    // The space and the Chinese characters in the name make the signing query prove that it is
    // encoded and read back correctly.
    const QString path = QDir(LocalFile::temporaryDirectory()).filePath(QStringLiteral("剧本 1.txt"));
    // Closed when the function returns, so the bytes are written out before a test uploads the
    // copy.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write the test file");
    return LocalFile(QUrl::fromLocalFile(path), QStringLiteral("剧本 1.txt"), QStringLiteral("text/plain"));
}

// Looks at the folder rather than the file, so a cleanup that left an empty folder behind would be
// noticed.
bool folderExists(const LocalFile &file)
{
    return QFileInfo(file.path()).dir().exists();
}

// Reloads a list with the single workspace "t1", which becomes the selection. Tests that skip this
// step upload without a workspace.
void selectWorkspace(StoreFixture &fixture)
{
    fixture.answerWorkspaceLoads();
    fixture.service().enqueue("GET", QStringLiteral("team/list"),
                              FakeReply::envelope(JSON::object({{"list", JSON::array({JSON::object({{"id", "t1"}})})}})));
    runSync(fixture.store().reloadTeams());
}

JSON signature(FakeService &service, const QList<JSON::Member> &extra = {})
{
    return JSON::object({{"signedUrl", service.url(QStringLiteral("/bucket/a/b.txt?sig=1"))},
                         {"host", "https://cdn.example.com/"},
                         {"objectKey", "a/b.txt"}})
        .merging(extra);
}

// Answers both signing paths alike, so a test need not know which one a kind uses. The success
// test checks that choice through signPath.
void answerSigning(FakeService &service, const FakeReply &reply)
{
    service.on("GET", QStringLiteral("upload/public-token"), reply);
    service.on("GET", QStringLiteral("workspace/upload/sign"), reply);
}

} // namespace

class TestAppStoreUpload final : public QObject {
    Q_OBJECT

private slots:
    // "scripts" is signed on the workspace path and sends no type, while the other kinds use the
    // common path and pass their kind as type.
    void success_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("workspace");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("signPath");
        QTest::addColumn<QString>("query");

        const QString common = QStringLiteral("upload/public-token");
        QTest::newRow("common") << "common" << true << "p1" << common
                                << "contentType=text/plain&fileName=剧本 1.txt&type=common";
        QTest::newRow("scripts") << "scripts" << true << "p1" << "workspace/upload/sign"
                                 << "contentType=text/plain&fileName=剧本 1.txt";
        QTest::newRow("no workspace, no project") << "open-gen" << false << "" << common
                                                  << "contentType=text/plain&fileName=剧本 1.txt&type=open-gen";
    }

    void success()
    {
        QFETCH(QString, kind);
        QFETCH(bool, workspace);
        QFETCH(QString, project);
        QFETCH(QString, signPath);
        QFETCH(QString, query);

        StoreFixture fixture(QStringLiteral("T"));
        if (workspace)
            selectWorkspace(fixture);
        AppStore &store = fixture.store();
        FakeService &service = fixture.service();
        answerSigning(service, FakeReply::envelope(signature(service)));
        service.on("PUT", QStringLiteral("/bucket/a/b.txt"), FakeReply::raw(QByteArray(), 200));
        // Left over from an earlier action. An admitted upload must clear it at once, which is
        // checked right after the call.
        store.setError(QStringLiteral("旧错误"));

        const LocalFile file = pickedCopy();
        QStringList events;
        QObject context;
        // Recorded in the same list as the callback, so that their order can be compared.
        connect(&store, &AppStore::noticeChanged, &context, [&events] { events << QStringLiteral("notice"); });
        // Stays empty until the callback runs, which is what the wait below looks for.
        std::optional<QString> address;
        store.upload(file, kind, project, &context, [&](QString uploaded) {
            events << QStringLiteral("callback");
            address = uploaded;
            // The page's follow-up action must be admitted, and the copy is already gone.
            QVERIFY(!store.busy());
            QVERIFY(!folderExists(file));
        });
        // No event loop has run since the call, so the store must turn busy within upload itself.
        QVERIFY(store.busy());
        QVERIFY(!store.error());
        QVERIFY(StoreFixture::waitFor([&] { return address.has_value(); }));

        // Exactly one notice comes before exactly one callback, so a message set by the page's
        // follow-up is not overwritten by this one.
        QCOMPARE(events, (QStringList{"notice", "callback"}));
        QCOMPARE(*address, QStringLiteral("https://cdn.example.com/a/b.txt"));
        QCOMPARE(store.notice(), std::optional<QString>(QStringLiteral("文件上传成功")));
        QVERIFY(!store.error());
        QVERIFY(!store.busy());
        QVERIFY(!folderExists(file));

        const auto signs = service.requestsTo(signPath);
        QCOMPARE(signs.size(), 1);
        QCOMPARE(signs.first().query, query);
        // Without a workspace or a project the matching header is left out, not sent empty.
        QCOMPARE(signs.first().hasHeader("i-team-id"), workspace);
        if (workspace)
            QCOMPARE(signs.first().header("i-team-id"), QByteArray("t1"));
        QCOMPARE(signs.first().hasHeader("i-project-id"), !project.isEmpty());
        const auto puts = service.requestsTo(QStringLiteral("/bucket/a/b.txt"));
        QCOMPARE(puts.size(), 1);
        QCOMPARE(puts.first().body, content);
        QCOMPARE(puts.first().header("content-type"), QByteArray("text/plain"));
    }

    // Each row breaks one stage. Only the expired session may sign the user out; a 403 from the
    // storage must not.
    void failure_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("signedOut");

        QTest::newRow("size limit") << "size" << "文件超出上传大小限制" << false;
        QTest::newRow("storage 403") << "403" << "上传失败：HTTP 403" << false;
        QTest::newRow("http signed URL") << "http" << "上传地址必须使用 HTTPS" << false;
        QTest::newRow("signing 500") << "500" << "请求失败（HTTP 500）" << false;
        QTest::newRow("session expired") << "1006" << "登录已过期" << true;
    }

    void failure()
    {
        QFETCH(QString, failure);
        QFETCH(QString, error);
        QFETCH(bool, signedOut);

        StoreFixture fixture(QStringLiteral("T"));
        AppStore &store = fixture.store();
        FakeService &service = fixture.service();
        // Outside the 403 row the storage would accept the file, so a missing PUT there shows that
        // the upload stopped before the transfer.
        service.on("PUT", QStringLiteral("/bucket/a/b.txt"),
                   FakeReply::raw(QByteArray(), failure == u"403" ? 403 : 200));
        // The limit arrives as text and must be read as a number: 10 bytes against "9" is refused.
        if (failure == u"size")
            answerSigning(service, FakeReply::envelope(signature(service, {{"sizeLimit", "9"}})));
        else if (failure == u"http")
            answerSigning(service, FakeReply::envelope(signature(
                                       service, {{"signedUrl", "http://127.0.0.1:1/bucket/a/b.txt"}})));
        else if (failure == u"500")
            answerSigning(service, FakeReply::httpStatus(500));
        else if (failure == u"1006")
            answerSigning(service, FakeReply::envelope(JSON(), 1006, QStringLiteral("登录已过期")));
        else
            answerSigning(service, FakeReply::envelope(signature(service)));

        const LocalFile file = pickedCopy();
        QObject context;
        bool called = false;
        store.upload(file, QStringLiteral("common"), QStringLiteral("p1"), &context,
                     [&called](QString) { called = true; });
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        // Gives a callback that wrongly came after the failure time to show itself.
        QTest::qWait(20);

        QCOMPARE(store.error(), std::optional<QString>(error));
        QVERIFY(!called);
        QVERIFY(!store.notice());
        // The copy goes on failure too, as the page is not called back and could not remove it
        // then.
        QVERIFY(!folderExists(file));
        // The token is emptied in the session row and kept in the others.
        QCOMPARE(store.token().isEmpty(), signedOut);
        // The refused transfers never reach the storage.
        QCOMPARE(service.requestsTo(QStringLiteral("/bucket/a/b.txt")).size(), failure == u"403" ? 1 : 0);
    }

    // Another action runs: the upload leaves no trace and the copy stays for the caller.
    void busy()
    {
        StoreFixture fixture(QStringLiteral("T"));
        AppStore &store = fixture.store();
        // Started first, so the store is already busy when upload is called.
        store.write([] { return shortWait(); });
        store.setError(QStringLiteral("旧错误"));
        const LocalFile file = pickedCopy();
        bool called = false;
        store.upload(file, QStringLiteral("common"), QString(), &store, [&called](QString) { called = true; });
        // A refused upload does not even clear the old error, unlike an admitted one.
        QCOMPARE(store.error(), std::optional<QString>(QStringLiteral("旧错误")));
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        QTest::qWait(50);
        // The running write sends nothing, so any request at all would have come from the refused
        // upload.
        QVERIFY(fixture.service().requests().isEmpty());
        QVERIFY(!called);
        QVERIFY(!store.notice());
        QVERIFY(QFile::exists(file.path()));
        // The refused upload did not take over the copy, so it is removed here.
        file.cleanup();
    }

    // A page closed during the upload gets no callback; the upload itself completes.
    void callbackSkippedWithoutContext()
    {
        StoreFixture fixture(QStringLiteral("T"));
        AppStore &store = fixture.store();
        FakeService &service = fixture.service();
        answerSigning(service, FakeReply::envelope(signature(service)));
        // Holding the PUT stops the upload at a known point, with signing done and the transfer
        // not yet answered.
        service.on("PUT", QStringLiteral("/bucket/a/b.txt"), FakeReply::held());
        const LocalFile file = pickedCopy();
        auto context = std::make_unique<QObject>();
        bool called = false;
        store.upload(file, QStringLiteral("common"), QString(), context.get(), [&called](QString) { called = true; });
        QVERIFY(StoreFixture::waitFor([&] { return service.heldCount() == 1; }));
        // Destroys the page's object in the middle of the transfer, before the reply that lets the
        // upload finish.
        context.reset();
        service.release(FakeReply::raw(QByteArray(), 200));
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        QVERIFY(!called);
        // The notice and the cleanup belong to the store and do not depend on the page.
        QCOMPARE(store.notice(), std::optional<QString>(QStringLiteral("文件上传成功")));
        QVERIFY(!folderExists(file));
    }
};

MIRAVEL_TEST_MAIN(TestAppStoreUpload, QCoreApplication)
#include "tst_AppStoreUpload.moc"

#include "support/FakeService.h"
#include "support/TestEnvironment.h"

#include "ui/kit/media/RemoteImageLoader.h"

#include <QApplication>
#include <QBuffer>
#include <QtTest>

namespace {

QByteArray png(QColor color)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct Result {
    int calls = 0;
    QImage image;
};

ImageLoader::Callback recorder(Result *result)
{
    return [result](const QImage &image) {
        ++result->calls;
        result->image = image;
    };
}

} // namespace

class RemoteImageLoaderTest final : public QObject {
    Q_OBJECT
private slots:
    void oneRequestForTwoReceivers();
    void deletedReceiverIsNotCalled();
    void failureDeliversANullImage();
    void refusedAddresses_data();
    void refusedAddresses();
    void noServiceHeaders();
};

void RemoteImageLoaderTest::oneRequestForTwoReceivers()
{
    FakeService service;
    service.on("GET", QStringLiteral("/img/a.png"), FakeReply::raw(png(Qt::red), 200, "image/png"));
    RemoteImageLoader loader;
    QObject first, second;
    Result a, b;
    const QString address = service.url(QStringLiteral("/img/a.png"));
    loader.load(address, &first, recorder(&a));
    loader.load(address, &second, recorder(&b));
    QTRY_COMPARE(a.calls, 1);
    QTRY_COMPARE(b.calls, 1);
    QCOMPARE(a.image.size(), QSize(4, 3));
    QCOMPARE(b.image.pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(service.requestsTo(QStringLiteral("/img/a.png")).size(), 1);

    // Cached: answered at once without the network.
    Result c;
    loader.load(address, &first, recorder(&c));
    QCOMPARE(c.calls, 1);
    QCOMPARE(service.requestsTo(QStringLiteral("/img/a.png")).size(), 1);
}

void RemoteImageLoaderTest::deletedReceiverIsNotCalled()
{
    FakeService service;
    service.on("GET", QStringLiteral("/img/slow.png"), FakeReply::held());
    RemoteImageLoader loader;
    const QString address = service.url(QStringLiteral("/img/slow.png"));
    Result gone, alive;
    auto *receiver = new QObject;
    QObject keeper;
    loader.load(address, receiver, recorder(&gone));
    loader.load(address, &keeper, recorder(&alive));
    QTRY_COMPARE(service.heldCount(), 1);
    delete receiver;
    service.release(FakeReply::raw(png(Qt::blue), 200, "image/png"));
    QTRY_COMPARE(alive.calls, 1);
    QTest::qWait(20);
    QCOMPARE(gone.calls, 0);

    // Everybody gone: the load is abandoned without a call.
    service.on("GET", QStringLiteral("/img/slower.png"), FakeReply::held());
    auto *last = new QObject;
    Result never;
    loader.load(service.url(QStringLiteral("/img/slower.png")), last, recorder(&never));
    QTRY_COMPARE(service.heldCount(), 1);
    delete last;
    QTRY_COMPARE(loader.requestsInFlight(), 0);
    service.releaseAll(FakeReply::raw(png(Qt::green), 200, "image/png"));
    QTest::qWait(20);
    QCOMPARE(never.calls, 0);
}

void RemoteImageLoaderTest::failureDeliversANullImage()
{
    FakeService service;
    service.on("GET", QStringLiteral("/img/missing.png"), FakeReply::httpStatus(404));
    service.on("GET", QStringLiteral("/img/text.png"), FakeReply::raw("not a picture", 200, "image/png"));
    RemoteImageLoader loader;
    QObject receiver;
    Result missing, garbage;
    loader.load(service.url(QStringLiteral("/img/missing.png")), &receiver, recorder(&missing));
    loader.load(service.url(QStringLiteral("/img/text.png")), &receiver, recorder(&garbage));
    QTRY_COMPARE(missing.calls, 1);
    QTRY_COMPARE(garbage.calls, 1);
    QVERIFY(missing.image.isNull());
    QVERIFY(garbage.image.isNull());
    QVERIFY(!loader.isCached(service.url(QStringLiteral("/img/missing.png"))));
}

void RemoteImageLoaderTest::refusedAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("file") << "file:///etc/passwd";
    QTest::newRow("qrc") << "qrc:/artwork/BrandLogo.svg";
    QTest::newRow("resource path") << ":/artwork/BrandLogo.svg";
    QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=";
    QTest::newRow("ftp") << "ftp://example.com/a.png";
    QTest::newRow("relative") << "img/a.png";
    QTest::newRow("empty") << "";
}

void RemoteImageLoaderTest::refusedAddresses()
{
    QFETCH(QString, address);
    RemoteImageLoader loader;
    QObject receiver;
    Result result;
    QVERIFY(!RemoteImageLoader::acceptable(address));
    loader.load(address, &receiver, recorder(&result));
    QCOMPARE(loader.requestsInFlight(), 0);
    QCOMPARE(result.calls, 0); // never inside load()
    QTRY_COMPARE(result.calls, 1);
    QVERIFY(result.image.isNull());
}

void RemoteImageLoaderTest::noServiceHeaders()
{
    FakeService service;
    service.on("GET", QStringLiteral("/img/h.png"), FakeReply::raw(png(Qt::red), 200, "image/png"));
    RemoteImageLoader loader;
    QObject receiver;
    Result result;
    loader.load(service.url(QStringLiteral("/img/h.png")), &receiver, recorder(&result));
    QTRY_COMPARE(result.calls, 1);
    const RecordedRequest request = service.requestsTo(QStringLiteral("/img/h.png")).value(0);
    QVERIFY(!request.hasHeader("authorization"));
    QVERIFY(!request.hasHeader("cookie"));
    for (const auto &[name, value] : request.headers)
        QVERIFY2(!name.startsWith("i-"), name.constData());
}

MIRAVEL_TEST_MAIN(RemoteImageLoaderTest, QApplication)
#include "tst_RemoteImageLoader.moc"

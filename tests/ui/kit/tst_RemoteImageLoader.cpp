/*
 * Serves canned, held or streamed replies from a FakeService and checks what RemoteImageLoader
 * delivers for them. A load is given a receiver and a recorder callback, which writes the number
 * of calls and the last picture into a Result. Pictures that are not cached arrive through the
 * event loop, so the tests poll with the QTRY macros. Where a call must not come, they wait a
 * little and read the count again. The loader's counts of requests and decodes in flight show
 * which stage a load has reached when a receiver or the loader itself goes away.
 */
#include "support/FakeService.h"
#include "support/TestEnvironment.h"

#include "ui/kit/media/RemoteImageLoader.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>

namespace {

// PNG is lossless, so a test can compare a pixel with the exact colour given here. The sides
// differ, so a picture with width and height swapped would not pass as 4 x 3.
QByteArray png(QColor color)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    // The buffer writes through the pointer into bytes, so bytes has to be declared first and
    // outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A noisy picture, so that it is neither tiny nor instant to decode.
QByteArray jpeg(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        // Format_RGB32 keeps 32 bits per pixel, which is what allows a row to be written as QRgb
        // values. The masks wrap the channels into 0 to 255: the pixel at x = 3, y = 2 gets red
        // 23, green 1 and blue 6.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x * 7 + y) & 0xff, (x ^ y) & 0xff, (x * y) & 0xff);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG is lossy, so tests that use this picture compare its size and not its pixels.
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// The image is null both before a call and after a failed load; calls tells the two apart. It is a
// count and not a flag so that a second delivery shows up.
struct Result {
    int calls = 0;
    QImage image;
};

// The callback keeps the bare pointer, so the Result must stay alive for as long as the callback
// can still run.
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
    void decodedNoLargerThanAsked_data();
    void decodedNoLargerThanAsked();
    void abandonedDecodeNeverCallsBack();
    void overTheCapIsRefused_data();
    void overTheCapIsRefused();
    void goesWithDownloadsInFlight();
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
    // Asked before the test returns to polling, while the first load is still pending. Both
    // receivers get their own call, yet the service sees a single request.
    loader.load(address, &second, recorder(&b));
    QTRY_COMPARE(a.calls, 1);
    QTRY_COMPARE(b.calls, 1);
    QCOMPARE(a.image.size(), QSize(4, 3));
    QCOMPARE(b.image.pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(service.requestsTo(QStringLiteral("/img/a.png")).size(), 1);

    // Cached: answered at once without the network.
    Result c;
    loader.load(address, &first, recorder(&c));
    // A plain QCOMPARE, with no polling: a cached picture is delivered inside load() itself.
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
    // Waits until the request has reached the service, so that the receiver is deleted with the
    // download under way.
    QTRY_COMPARE(service.heldCount(), 1);
    delete receiver;
    service.release(FakeReply::raw(png(Qt::blue), 200, "image/png"));
    // The remaining receiver still gets its picture: losing one of two does not cancel the shared
    // load.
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
    // The reply is still held here, so the count can fall to zero only because the last receiver
    // went away, not because an answer came.
    QTRY_COMPARE(loader.requestsInFlight(), 0);
    service.releaseAll(FakeReply::raw(png(Qt::green), 200, "image/png"));
    QTest::qWait(20);
    QCOMPARE(never.calls, 0);
}

void RemoteImageLoaderTest::failureDeliversANullImage()
{
    FakeService service;
    service.on("GET", QStringLiteral("/img/missing.png"), FakeReply::httpStatus(404));
    // The status and content type are fine and the body is not, so this load fails at decoding,
    // where the 404 above fails at the HTTP reply.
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

// None of the rows is an absolute http or https address.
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
    // Read straight after load(), before events run: a refused address never counts as a request.
    QCOMPARE(loader.requestsInFlight(), 0);
    QCOMPARE(result.calls, 0); // never inside load()
    // The refusal is reported like other failures, by one call with a null image, but from the
    // event loop.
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
    // The header's own name is the failure message, so a failing run tells which one was sent.
    for (const auto &[name, value] : request.headers)
        QVERIFY2(!name.startsWith("i-"), name.constData());
}

void RemoteImageLoaderTest::decodedNoLargerThanAsked_data()
{
    QTest::addColumn<QSize>("asked");
    // The aspect mode travels as an int and is cast back in the test.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("decoded");
    // The picture is 1600 x 900.
    QTest::newRow("fit in a square") << QSize(300, 300) << int(Qt::KeepAspectRatio) << QSize(300, 168);
    // The height decides: 90 / 900 is a tenth, so the width is 160. In the row above the width
    // decides, and 300 x 900 / 1600 = 168.75 is cut to 168.
    QTest::newRow("fit by height") << QSize(1000, 90) << int(Qt::KeepAspectRatio) << QSize(160, 90);
    // Covering scales by the side that needs more: 200 / 900 of 1600 is 355.6, cut to 355.
    QTest::newRow("cover a square") << QSize(200, 200) << int(Qt::KeepAspectRatioByExpanding) << QSize(355, 200);
    QTest::newRow("never enlarged") << QSize(4000, 4000) << int(Qt::KeepAspectRatio) << QSize(1600, 900);
    // Covering would need 1777 x 1000, more than the picture has, so it stays as stored.
    QTest::newRow("cover larger than the picture") << QSize(1000, 1000) << int(Qt::KeepAspectRatioByExpanding)
                                                   << QSize(1600, 900);
    QTest::newRow("no size: as stored") << QSize() << int(Qt::KeepAspectRatio) << QSize(1600, 900);
}

void RemoteImageLoaderTest::decodedNoLargerThanAsked()
{
    QFETCH(QSize, asked);
    QFETCH(int, mode);
    QFETCH(QSize, decoded);
    const auto aspect = Qt::AspectRatioMode(mode);
    // The arithmetic is checked by itself first; the decode below must then deliver that same
    // size.
    QCOMPARE(RemoteImageLoader::decodedSize(QSize(1600, 900), asked, aspect), decoded);

    FakeService service;
    service.on("GET", QStringLiteral("/img/wide.jpg"), FakeReply::raw(jpeg(QSize(1600, 900)), 200, "image/jpeg"));
    RemoteImageLoader loader;
    QObject receiver;
    Result result;
    const QString address = service.url(QStringLiteral("/img/wide.jpg"));
    loader.loadScaled(address, asked, aspect, &receiver, recorder(&result));
    QTRY_COMPARE(result.calls, 1);
    QCOMPARE(result.image.size(), decoded);
    // The cache is asked with the same size and mode as the load. At four bytes a pixel, 300 x 168
    // takes 201,600 bytes and the full picture 5,760,000, so the 1024 bytes of slack below cannot
    // hide a full-size entry.
    QVERIFY(loader.isCached(address, asked, aspect));
    // The budget counts what was decoded, not the picture as stored.
    QVERIFY(loader.cachedBytes() <= result.image.sizeInBytes() + 1024);
}

void RemoteImageLoaderTest::abandonedDecodeNeverCallsBack()
{
    FakeService service;
    // Large enough that decoding takes a while, which leaves time to delete the receiver in the
    // middle of it.
    service.on("GET", QStringLiteral("/img/huge.jpg"), FakeReply::raw(jpeg(QSize(6000, 4000)), 200, "image/jpeg"));
    RemoteImageLoader loader;
    const QString address = service.url(QStringLiteral("/img/huge.jpg"));
    Result gone;
    auto *receiver = new QObject;
    loader.load(address, receiver, recorder(&gone));
    // Downloaded and decoding: the receiver goes away before the picture is ready.
    QElapsedTimer clock;
    clock.start();
    // Events are run in slices of at most 2 ms so that the loop stops soon after decoding starts.
    // It also ends on an early call or after a minute, and the checks below tell these cases
    // apart.
    while (loader.decodesInFlight() == 0 && gone.calls == 0 && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    QVERIFY2(loader.decodesInFlight() != 0 || gone.calls != 0, "the picture never finished downloading");
    QCOMPARE(gone.calls, 0);
    QCOMPARE(loader.decodesInFlight(), 1);
    delete receiver;
    // No polling: the decode must stop counting during the delete itself.
    QCOMPARE(loader.decodesInFlight(), 0);
    // Whatever the worker made of it is dropped, not kept.
    QTest::qWait(1000);
    QCOMPARE(gone.calls, 0);
    QVERIFY(!loader.isCached(address));

    // A new load of the same picture runs on its own; the abandoned decode delivers nothing to it.
    QObject again;
    Result fresh;
    loader.load(address, &again, recorder(&fresh));
    QTRY_COMPARE_WITH_TIMEOUT(fresh.calls, 1, 20000);
    QCOMPARE(fresh.image.size(), QSize(6000, 4000));
    QTest::qWait(50);
    QCOMPARE(fresh.calls, 1);
    QCOMPARE(gone.calls, 0);
    // The abandoned load left nothing in the cache, so the second one had to download again.
    QCOMPARE(service.requestsTo(QStringLiteral("/img/huge.jpg")).size(), 2);
}

void RemoteImageLoaderTest::overTheCapIsRefused_data()
{
    QTest::addColumn<QSize>("asked");
    QTest::newRow("full size") << QSize();
    QTest::newRow("scaled") << QSize(300, 300);
}

void RemoteImageLoaderTest::overTheCapIsRefused()
{
    QFETCH(QSize, asked);
    FakeService service;
    // One byte over the limit is the smallest body that has to be refused.
    service.on("GET", QStringLiteral("/img/big.jpg"), FakeReply::streamed(RemoteImageLoader::maximumDownloadBytes + 1));
    RemoteImageLoader loader;
    QObject receiver;
    Result result;
    const QString address = service.url(QStringLiteral("/img/big.jpg"));
    loader.loadScaled(address, asked, Qt::KeepAspectRatio, &receiver, recorder(&result));
    QTRY_COMPARE_WITH_TIMEOUT(result.calls, 1, 20000);
    QVERIFY(result.image.isNull());
    QVERIFY(!loader.isCached(address, asked, Qt::KeepAspectRatio));
    QCOMPARE(loader.requestsInFlight(), 0);
}

// Downloads run on a thread of the loader's own: the loader can go while they are under way, and
// nothing they bring reaches a receiver afterwards.
void RemoteImageLoaderTest::goesWithDownloadsInFlight()
{
    FakeService service;
    service.on("GET", QStringLiteral("/img/held.png"), FakeReply::held());
    service.on("GET", QStringLiteral("/img/quick.png"), FakeReply::raw(png(Qt::red), 200, "image/png"));
    QObject receiver;
    // The receiver and both results are declared outside the block, so they outlive the loader and
    // a late call would be recorded.
    Result held, quick;
    {
        RemoteImageLoader loader;
        loader.load(service.url(QStringLiteral("/img/held.png")), &receiver, recorder(&held));
        loader.load(service.url(QStringLiteral("/img/quick.png")), &receiver, recorder(&quick));
        QTRY_COMPARE(service.heldCount(), 1);
        QTRY_COMPARE(service.requestsTo(QStringLiteral("/img/quick.png")).size(), 1);
        // The quick picture may be downloading, decoding or delivered by now, and adds one to the
        // sum at whichever stage it is. The held one adds the other as a request.
        QCOMPARE(loader.requestsInFlight() + loader.decodesInFlight() + quick.calls, 2);
    }
    // The held reply is released after the loader is destroyed. The quick result is not checked,
    // since it may rightly have arrived before that.
    service.releaseAll(FakeReply::raw(png(Qt::blue), 200, "image/png"));
    QTest::qWait(100);
    QCOMPARE(held.calls, 0);
}

MIRAVEL_TEST_MAIN(RemoteImageLoaderTest, QApplication)
#include "tst_RemoteImageLoader.moc"

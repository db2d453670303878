/*
 * Checks which addresses a Thumbnail requests, at what size, and what it shows while loading,
 * after a picture and after failures. FakeLoader takes the place of the network: it queues every
 * load, and a test calls answer() to settle the oldest one with a picture or a failure. That makes
 * the order explicit, so the state between a request and its answer can be checked. A failed first
 * load leads to one retry with the plain address, which joins the same queue.
 */
#include "support/TestEnvironment.h"

#include "ui/kit/media/ImageLoader.h"
#include "ui/kit/controls/Thumbnail.h"
#include "ui/kit/theme/Brand.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

namespace {

// Records every load and answers it when the test says so.
class FakeLoader final : public ImageLoader {
public:
    // The receiver is held weakly: the pointer turns null when the object is deleted, and answer()
    // then drops the result.
    struct Pending {
        QString address;
        QPointer<QObject> receiver;
        Callback done;
    };

    void load(const QString &address, QObject *receiver, Callback done) override
    {
        // This list keeps growing while pending shrinks with each answer, so its size is the
        // number of attempts made so far.
        requested << address;
        pending.append({address, receiver, std::move(done)});
    }

    void loadScaled(const QString &address, QSize size, Qt::AspectRatioMode mode, QObject *receiver,
                    Callback done) override
    {
        sizes << size;
        modes << mode;
        // Goes through load(), so scaled and plain loads share one list and one queue.
        load(address, receiver, std::move(done));
    }

    // Answers the oldest load: a picture or a failure.
    void answer(bool ok)
    {
        QVERIFY(!pending.isEmpty());
        // Taken off the queue before its callback runs, because a failure can make the thumbnail
        // call load() again from inside the callback.
        Pending next = pending.takeFirst();
        QImage image;
        if (ok) {
            // Square and pure red, which paintsWhatItHolds() relies on to tell the picture from
            // the chip around it. A failure is passed on as a null image.
            image = QImage(8, 8, QImage::Format_RGB32);
            image.fill(Qt::red);
        }
        if (next.receiver)
            next.done(image);
    }

    QStringList requested;
    QList<Pending> pending;
    QList<QSize> sizes;
    QList<Qt::AspectRatioMode> modes;
};

const QString address = QStringLiteral("https://media.example.com/a.png");

} // namespace

class ThumbnailTest final : public QObject {
    Q_OBJECT
private slots:
    void emptyAddressRequestsNothing();
    void resizedAddressFirst_data();
    void resizedAddressFirst();
    void fallbackToThePlainAddressOnce();
    void secondFailureLeavesThePlaceholder();
    void signedAddressIsNotResized();
    void newAddressDropsTheOldLoad();
    void decodedAtTheSizeShown_data();
    void decodedAtTheSizeShown();
    void paintsWhatItHolds_data();
    void paintsWhatItHolds();
};

void ThumbnailTest::emptyAddressRequestsNothing()
{
    FakeLoader loader;
    Thumbnail thumbnail(&loader, QString());
    QVERIFY(loader.requested.isEmpty());
    QCOMPARE(thumbnail.state(), Thumbnail::State::placeholder);
    thumbnail.setUrl(address);
    // Cleared while its load is still unanswered: the state goes back to placeholder at once and
    // nothing new is requested.
    thumbnail.setUrl(QString());
    QCOMPARE(loader.requested.size(), 1);
    QCOMPARE(thumbnail.state(), Thumbnail::State::placeholder);
}

void ThumbnailTest::resizedAddressFirst_data()
{
    QTest::addColumn<bool>("detail");
    QTest::addColumn<QString>("expected");
    // The width asked for depends on the use: 640 for a card, 1280 for the detail view.
    QTest::newRow("card") << false << address + "?x-oss-process=image/resize,m_lfit,w_640";
    QTest::newRow("detail") << true << address + "?x-oss-process=image/resize,m_lfit,w_1280";
}

void ThumbnailTest::resizedAddressFirst()
{
    QFETCH(bool, detail);
    QFETCH(QString, expected);
    FakeLoader loader;
    Thumbnail thumbnail(&loader, address, 1, detail);
    QCOMPARE(loader.requested, QStringList{expected});
    QCOMPARE(thumbnail.state(), Thumbnail::State::loading);
    loader.answer(true);
    QCOMPARE(thumbnail.state(), Thumbnail::State::loaded);
    QVERIFY(!thumbnail.fallback());
}

void ThumbnailTest::fallbackToThePlainAddressOnce()
{
    FakeLoader loader;
    Thumbnail thumbnail(&loader, address);
    // The retry is issued within this call, so the second request can be checked straight away.
    loader.answer(false);
    QCOMPARE(loader.requested.size(), 2);
    QCOMPARE(loader.requested.at(1), address);
    QVERIFY(thumbnail.fallback());
    QCOMPARE(thumbnail.state(), Thumbnail::State::loading);
    loader.answer(true);
    QCOMPARE(thumbnail.state(), Thumbnail::State::loaded);
}

void ThumbnailTest::secondFailureLeavesThePlaceholder()
{
    FakeLoader loader;
    Thumbnail thumbnail(&loader, address);
    loader.answer(false);
    // Settles the retry that the first failure put in the queue. The queue is then empty, which
    // shows that no third attempt was made.
    loader.answer(false);
    QCOMPARE(loader.requested.size(), 2);
    QVERIFY(loader.pending.isEmpty());
    QCOMPARE(thumbnail.state(), Thumbnail::State::placeholder);
    thumbnail.resize(200, 200);
    thumbnail.repaint(); // no further attempts from painting
    QCOMPARE(loader.requested.size(), 2);
}

void ThumbnailTest::signedAddressIsNotResized()
{
    FakeLoader loader;
    // The address already carries a signature, which would not cover an added resize parameter, so
    // it has to be requested exactly as given.
    const QString signedAddress = address + QStringLiteral("?OSSAccessKeyId=k&Signature=s");
    Thumbnail thumbnail(&loader, signedAddress);
    QCOMPARE(loader.requested, QStringList{signedAddress});
    loader.answer(false);
    // The plain retry asks for the same address once more, then gives up.
    QCOMPARE(loader.requested, (QStringList{signedAddress, signedAddress}));
    loader.answer(false);
    QCOMPARE(thumbnail.state(), Thumbnail::State::placeholder);
}

void ThumbnailTest::newAddressDropsTheOldLoad()
{
    FakeLoader loader;
    Thumbnail thumbnail(&loader, address);
    thumbnail.setUrl(QStringLiteral("https://media.example.com/b.png"));
    QCOMPARE(loader.pending.size(), 2);
    // The thumbnail itself is still alive, so the receiver it passes must be a separate object
    // that goes away when the address changes.
    QVERIFY(!loader.pending.first().receiver); // the first load can no longer deliver
    // Settles the dropped load of the first address. Its callback is skipped, so the thumbnail
    // goes on waiting for the second.
    loader.answer(true);
    QCOMPARE(thumbnail.state(), Thumbnail::State::loading);
    loader.answer(true);
    QCOMPARE(thumbnail.state(), Thumbnail::State::loaded);
}

void ThumbnailTest::decodedAtTheSizeShown_data()
{
    QTest::addColumn<bool>("laidOut");
    QTest::addColumn<bool>("detail");
    QTest::addColumn<int>("contentMode");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("mode");
    // The modes travel through the table as int and are cast back in the test, so the enum needs
    // no meta type.
    const int fill = int(Thumbnail::ContentMode::fill);
    const int fit = int(Thumbnail::ContentMode::fit);
    // Before layout the width of the resized address bounds the picture.
    QTest::newRow("not laid out") << false << false << fill << QSize(640, 640) << int(Qt::KeepAspectRatio);
    QTest::newRow("not laid out, detail") << false << true << fill << QSize(1280, 1280) << int(Qt::KeepAspectRatio);
    // A 16:9 frame in a 300 x 300 widget is 300 x 169: filled it is covered, fitted it is fitted.
    QTest::newRow("laid out, fill") << true << false << fill << QSize(300, 169)
                                    << int(Qt::KeepAspectRatioByExpanding);
    QTest::newRow("laid out, fit") << true << false << fit << QSize(300, 169) << int(Qt::KeepAspectRatio);
}

void ThumbnailTest::decodedAtTheSizeShown()
{
    QFETCH(bool, laidOut);
    QFETCH(bool, detail);
    QFETCH(int, contentMode);
    QFETCH(QSize, size);
    QFETCH(int, mode);
    FakeLoader loader;
    // Built without an address, so nothing is requested yet and the lists checked below hold a
    // single entry.
    Thumbnail thumbnail(&loader, {}, 16.0 / 9, detail, Thumbnail::ContentMode(contentMode));
    // The size is read when the load starts, so the widget has to be resized before setUrl(). The
    // frame's height is then 300 * 9 / 16 = 168.75, rounded to 169.
    if (laidOut)
        thumbnail.resize(300, 300);
    thumbnail.setUrl(address);
    QCOMPARE(loader.sizes, QList<QSize>{size});
    QCOMPARE(loader.modes, QList<Qt::AspectRatioMode>{Qt::AspectRatioMode(mode)});
}

void ThumbnailTest::paintsWhatItHolds_data()
{
    QTest::addColumn<int>("contentMode");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("edge");   // the middle of the frame's left edge
    QTest::addColumn<QString>("centre"); // the middle of the frame
    const int fill = int(Thumbnail::ContentMode::fill);
    const int fit = int(Thumbnail::ContentMode::fit);
    QTest::newRow("loading: a spinner on the chip") << fill << false << "chip" << "spinner";
    QTest::newRow("filled: the picture covers the frame") << fill << true << "picture" << "picture";
    // A square picture in a 16:9 frame leaves the chip beside it.
    QTest::newRow("fitted: the chip beside the picture") << fit << true << "chip" << "picture";
}

void ThumbnailTest::paintsWhatItHolds()
{
    QFETCH(int, contentMode);
    QFETCH(bool, answered);
    QFETCH(QString, edge);
    QFETCH(QString, centre);
    FakeLoader loader;
    Thumbnail thumbnail(&loader, {}, 16.0 / 9, false, Thumbnail::ContentMode(contentMode));
    // Exactly 16:9, so the frame fills the widget. A square picture fitted into it is at most 90
    // wide and lies within x = 35 to 125, which leaves the chip visible at x = 1.
    thumbnail.resize(160, 90);
    thumbnail.setUrl(address);
    if (answered)
        loader.answer(true);
    const QImage image = thumbnail.grab().toImage();
    const QColor chip = Brand::chip.resolve(&thumbnail);
    // Names a pixel by exact colour. Whatever is neither red nor the chip counts as the spinner,
    // its blended edge pixels included.
    const auto kind = [&](QPoint at) {
        const QColor color = image.pixelColor(at);
        if (color == QColor(Qt::red))
            return QStringLiteral("picture");
        return color == chip ? QStringLiteral("chip") : QStringLiteral("spinner");
    };
    QCOMPARE(kind(QPoint(1, 45)), edge);
    // The spinner is a ring: look along a row through the middle for any of its pixels.
    QString middle = kind(QPoint(80, 45));
    // Searches 16 pixels to either side of the centre at x = 80 and stops at the first pixel that
    // is not chip. If the centre is already picture, the loop does not run.
    for (int x = 64; x <= 96 && middle == u"chip"; ++x)
        middle = kind(QPoint(x, 45));
    QCOMPARE(middle, centre);
}

MIRAVEL_TEST_MAIN(ThumbnailTest, QApplication)
#include "tst_Thumbnail.moc"

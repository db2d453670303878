#include "support/TestEnvironment.h"

#include "ui/kit/theme/Artwork.h"
#include "ui/kit/theme/Icons.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

// Symbols and artwork are drawn on every paint of lists and cards: each is rendered once per
// name, colour, size and pixel ratio, and the same request gives back the same pixels.
class TestRenderedPictures final : public QObject {
    Q_OBJECT

private slots:
    void iconsAreRenderedOncePerLook_data()
    {
        QTest::addColumn<QString>("otherName");
        QTest::addColumn<QColor>("otherColor");
        QTest::addColumn<int>("otherSize");
        QTest::addColumn<qreal>("otherRatio");
        QTest::addColumn<bool>("same");
        const QColor green(0x2F, 0x7D, 0x0E);
        QTest::newRow("the same request") << "checkmark" << green << 16 << 1.0 << true;
        QTest::newRow("another name") << "xmark" << green << 16 << 1.0 << false;
        QTest::newRow("another colour") << "checkmark" << QColor(0xC9, 0x30, 0x2C) << 16 << 1.0 << false;
        QTest::newRow("another alpha") << "checkmark" << QColor(0x2F, 0x7D, 0x0E, 128) << 16 << 1.0 << false;
        QTest::newRow("another size") << "checkmark" << green << 24 << 1.0 << false;
        QTest::newRow("another pixel ratio") << "checkmark" << green << 16 << 2.0 << false;
    }

    void iconsAreRenderedOncePerLook()
    {
        QFETCH(QString, otherName);
        QFETCH(QColor, otherColor);
        QFETCH(int, otherSize);
        QFETCH(qreal, otherRatio);
        QFETCH(bool, same);
        const QPixmap first = Icons::pixmap(QStringLiteral("checkmark"), QColor(0x2F, 0x7D, 0x0E), 16, 1.0);
        const QPixmap second = Icons::pixmap(otherName, otherColor, otherSize, otherRatio);
        QVERIFY(!first.isNull() && !second.isNull());
        QCOMPARE(first.cacheKey() == second.cacheKey(), same);
        QCOMPARE(second.deviceIndependentSize().toSize(), QSize(otherSize, otherSize));
        // The tint is what was asked for, whatever was rendered before.
        const QImage image = second.toImage();
        bool tinted = false;
        for (int y = 0; y < image.height() && !tinted; ++y)
            for (int x = 0; x < image.width() && !tinted; ++x)
                tinted = image.pixelColor(x, y).alpha() == 255 && image.pixelColor(x, y).rgb() == otherColor.rgb();
        QVERIFY(tinted || otherColor.alpha() < 255);
    }

    void artworkIsRenderedOncePerSize()
    {
        const QPixmap first = Artwork::pixmap(QStringLiteral("BrandLogo"), QSize(28, 28), 1);
        QCOMPARE(Artwork::pixmap(QStringLiteral("BrandLogo"), QSize(28, 28), 1).cacheKey(), first.cacheKey());
        QVERIFY(Artwork::pixmap(QStringLiteral("BrandLogo"), QSize(32, 32), 1).cacheKey() != first.cacheKey());
        QVERIFY(Artwork::pixmap(QStringLiteral("EmptyCover"), QSize(28, 28), 1).cacheKey() != first.cacheKey());
        QVERIFY(Artwork::pixmap(QStringLiteral("NoSuchArt"), QSize(28, 28), 1).isNull());
    }

    // The sign-in art is drawn for its portrait column: filling it crops nothing that matters,
    // and the covering picture is exactly the size asked for.
    void artworkFillsItsFrame()
    {
        const QSize column(360, 520);
        const QPixmap filled = Artwork::filled(QStringLiteral("LoginArt"), column, 1);
        QCOMPARE(filled.size(), column);
        const QImage image = filled.toImage();
        for (const QPoint corner : {QPoint(0, 0), QPoint(359, 0), QPoint(0, 519), QPoint(359, 519)})
            QCOMPARE(image.pixelColor(corner).alpha(), 255);
    }
};

MIRAVEL_TEST_MAIN(TestRenderedPictures, QApplication)
#include "tst_RenderedPictures.moc"

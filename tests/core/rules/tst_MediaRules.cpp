/*
 * Pins down how media addresses, video proportions, amounts and payment states are prepared for
 * display. The address tests build their expected results from a shared plain address and a helper
 * that appends the resize parameter, so they check where the parameter goes as well as its value.
 * The amount tests go from text to text, which lets them fix the rounding of exact decimal ties.
 * Unusable input is expected to give a defined fallback, such as the unchanged address, a 16:9
 * ratio or a dash.
 */
#include "core/rules/MediaRules.h"

#include "support/TestEnvironment.h"

#include <QTest>

#include <limits>

using namespace MediaRules;

// Qt Test does not run a slot ending in _data as a test of its own; it uses it to fill the table
// for the slot without the suffix. assetReference has no table and runs once.
class TestMediaRules final : public QObject {
    Q_OBJECT

private slots:
    void thumbnailURL_data();
    void thumbnailURL();
    void assetCover_data();
    void assetCover();
    void assetReference();
    void videoDisplayRatio_data();
    void videoDisplayRatio();
    void pointsAmount_data();
    void pointsAmount();
    void padded_data();
    void padded();
    void yuan_data();
    void yuan();
    void paymentStatus_data();
    void paymentStatus();
};

namespace {

const QString base = QStringLiteral("https://cdn.example.com/a/b.png");

// Appends the parameter without a separator, so the address passed in must already end in ? or &.
// For base + '?' and 480 the result ends in "b.png?x-oss-process=image/resize,m_lfit,w_480".
QString resized(const QString &address, int width)
{
    return address + QStringLiteral("x-oss-process=image/resize,m_lfit,w_") + QString::number(width);
}

} // namespace

void TestMediaRules::thumbnailURL_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << base << 480 << resized(base + u'?', 480);
    // Widths are clamped to 64..1600 instead of being refused: 3000 becomes 1600, while 10, 0 and
    // -20 become 64. The rows at exactly 1600 and 64 show that both limits are allowed.
    QTest::newRow("too wide") << base << 3000 << resized(base + u'?', 1600);
    QTest::newRow("widest") << base << 1600 << resized(base + u'?', 1600);
    QTest::newRow("too narrow") << base << 10 << resized(base + u'?', 64);
    QTest::newRow("narrowest") << base << 64 << resized(base + u'?', 64);
    QTest::newRow("zero") << base << 0 << resized(base + u'?', 64);
    QTest::newRow("negative") << base << -20 << resized(base + u'?', 64);

    // The existing query is kept exactly as written, including its encoding and order.
    const QString query = base + QStringLiteral("?z=1&a=%2F%2f&b=x+y&flag");
    QTest::newRow("existing query") << query << 200 << resized(query + u'&', 200);
    // A bare ? at the end already serves as the separator, so neither a second ? nor an & is
    // added.
    QTest::newRow("empty query") << base + u'?' << 200 << resized(base + u'?', 200);
    // The parameter must go before the #. Text after it belongs to the fragment, which is not sent
    // to the server, so the resize would have no effect there.
    QTest::newRow("fragment") << base + QStringLiteral("?a=1#top") << 300
                              << resized(base + QStringLiteral("?a=1&"), 300) + QStringLiteral("#top");
    QTest::newRow("fragment only") << base + QStringLiteral("#top") << 300
                                   << resized(base + u'?', 300) + QStringLiteral("#top");
    QTest::newRow("port and user") << QStringLiteral("http://u@cdn.example.com:8080/x.jpg") << 100
                                   << resized(QStringLiteral("http://u@cdn.example.com:8080/x.jpg?"), 100);

    // One such parameter is enough to leave the address untouched, since adding to a signed query
    // can invalidate its signature and a processed address already has its instruction. Names are
    // recognised regardless of case, inside longer names such as my_signature_v2, and after
    // percent-decoding: x%2Doss%2Dprocess reads as x-oss-process.
    const QStringList signedOrProcessed{
        QStringLiteral("?X-Amz-Signature=abc"),      QStringLiteral("?a=1&Signature=abc"),
        QStringLiteral("?OSSAccessKeyId=k&Expires=1"), QStringLiteral("?ossaccesskeyid=k"),
        QStringLiteral("?x-oss-expires=1"),         QStringLiteral("?x-oss-process=image/resize,w_10"),
        QStringLiteral("?X-OSS-PROCESS=style/a"),   QStringLiteral("?X-Amz-Date=1"),
        QStringLiteral("?my_signature_v2=1"),        QStringLiteral("?x%2Doss%2Dprocess=a"),
    };
    for (const QString &suffix : signedOrProcessed)
        QTest::newRow(qPrintable(QStringLiteral("left alone ") + suffix)) << base + suffix << 480 << base + suffix;
    // The check looks at parameter names, not values, so this query is extended with & like an
    // ordinary one.
    QTest::newRow("value named like a signature is fine")
        << base + QStringLiteral("?name=Signature") << 480 << resized(base + QStringLiteral("?name=Signature&"), 480);

    // Empty, relative, non-web and malformed addresses come back as they are; the last one is
    // malformed because of its raw space.
    for (const QString &address : {QStringLiteral(""), QStringLiteral("images/a.png"), QStringLiteral("/a.png"),
                                   QStringLiteral("file:///tmp/a.png"), QStringLiteral("mailto:a@example.com"),
                                   QStringLiteral("https://cdn.example.com/a b.png")})
        QTest::newRow(qPrintable(QStringLiteral("unchanged ") + address)) << address << 480 << address;
}

void TestMediaRules::thumbnailURL()
{
    QFETCH(QString, address);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(MediaRules::thumbnailURL(address, width), expected);
}

void TestMediaRules::assetCover_data()
{
    QTest::addColumn<JSON>("asset");
    QTest::addColumn<QString>("expected");

    const QString video = QStringLiteral("https://cdn.example.com/v.mp4");
    // Covers are requested at width 480, the same width the image rows below expect.
    const QString snapshot = QStringLiteral("x-oss-process=video/snapshot,t_0,f_jpg,w_480,m_fast");
    const auto asset = [](const QString &url, const char *type) {
        return JSON::object({{QStringLiteral("fileUrl"), url}, {QStringLiteral("type"), type}});
    };
    QTest::newRow("unsigned video") << asset(video, "video") << video + u'?' + snapshot;
    QTest::newRow("video with query") << asset(video + QStringLiteral("?v=2"), "video")
                                      << video + QStringLiteral("?v=2&") + snapshot;
    // A signed or processed video cannot take the snapshot parameter, and its own address is not a
    // picture, so the cover is empty. A signed image, by contrast, can still be shown and keeps
    // its address.
    QTest::newRow("signed video has no cover") << asset(video + QStringLiteral("?Signature=s"), "video") << QString();
    QTest::newRow("processed video has no cover")
        << asset(video + QStringLiteral("?x-oss-process=a"), "video") << QString();
    // A relative video address is returned unchanged, not emptied: the empty result is kept for
    // signed or processed videos.
    QTest::newRow("relative video") << asset(QStringLiteral("v.mp4"), "video") << QStringLiteral("v.mp4");
    QTest::newRow("image") << asset(base, "image") << resized(base + u'?', 480);
    QTest::newRow("untyped is an image") << asset(base, "") << resized(base + u'?', 480);
    QTest::newRow("signed image keeps its address")
        << asset(base + QStringLiteral("?OSSAccessKeyId=k"), "image") << base + QStringLiteral("?OSSAccessKeyId=k");
    // The type is compared exactly. "Video" and the empty type both take the image path and get a
    // resize parameter instead of a snapshot.
    QTest::newRow("Video is not video") << asset(video, "Video") << resized(video + u'?', 480);
}

void TestMediaRules::assetCover()
{
    QFETCH(JSON, asset);
    QFETCH(QString, expected);
    QCOMPARE(MediaRules::assetCover(asset), expected);
}

void TestMediaRules::assetReference()
{
    const JSON titled = JSON::object({{QStringLiteral("fileUrl"), "u"}, {QStringLiteral("type"), "video"},
                                      {QStringLiteral("title"), "Sea"}, {QStringLiteral("id"), "9"}});
    // Comparing the whole object also proves that nothing else is carried over: the id "9" must be
    // gone.
    QCOMPARE(MediaRules::assetReference(titled),
             JSON::object({{QStringLiteral("url"), "u"}, {QStringLiteral("mediaType"), "video"},
                           {QStringLiteral("name"), "Sea"}}));
    // Without a title the name falls back to a fixed text. Without a type the mediaType key must
    // still exist with empty text, so its presence and its content are checked separately.
    const JSON reference = MediaRules::assetReference(JSON::object({{QStringLiteral("fileUrl"), "u"}}));
    QCOMPARE(reference.text(u"name"), QStringLiteral("资产参考"));
    QVERIFY(reference.has(u"mediaType"));
    QCOMPARE(reference.text(u"mediaType"), QString());
}

void TestMediaRules::videoDisplayRatio_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<double>("expected");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("landscape") << 1920.0 << 1080.0 << 0 << 1920.0 / 1080.0;
    // A quarter turn swaps the sides, so 1920 by 1080 gives 0.5625 instead of about 1.78. This
    // happens for exactly 90 and 270; -90 and 450 are not reduced to a quarter turn and keep the
    // unswapped ratio.
    QTest::newRow("90") << 1920.0 << 1080.0 << 90 << 1080.0 / 1920.0;
    QTest::newRow("270") << 1920.0 << 1080.0 << 270 << 1080.0 / 1920.0;
    QTest::newRow("180") << 1920.0 << 1080.0 << 180 << 1920.0 / 1080.0;
    QTest::newRow("-90") << 1920.0 << 1080.0 << -90 << 1920.0 / 1080.0;
    QTest::newRow("450") << 1920.0 << 1080.0 << 450 << 1920.0 / 1080.0;
    // A zero, negative, NaN or infinite side gives 16:9. The row with rotation 90 shows that this
    // fallback is not swapped to 9:16.
    QTest::newRow("zero width") << 0.0 << 1080.0 << 0 << 16.0 / 9.0;
    QTest::newRow("negative height") << 1920.0 << -1.0 << 90 << 16.0 / 9.0;
    QTest::newRow("nan height") << 1920.0 << nan << 0 << 16.0 / 9.0;
    QTest::newRow("infinite width") << inf << 1080.0 << 0 << 16.0 / 9.0;
}

void TestMediaRules::videoDisplayRatio()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(int, rotation);
    QFETCH(double, expected);
    // For doubles QCOMPARE allows a tiny relative difference, so the quotient need not match bit
    // for bit.
    QCOMPARE(MediaRules::videoDisplayRatio(width, height, rotation), expected);
}

void TestMediaRules::pointsAmount_data()
{
    QTest::addColumn<QString>("points");
    QTest::addColumn<QString>("expected");

    const QString dash = QStringLiteral("—");
    // At most two decimals are kept and trailing zeros are dropped. Exact ties go to the even
    // digit: 0.125 gives 0.12 and 0.135 gives 0.14, while 0.005 becomes 0. Just past the tie,
    // 12.3451 rounds up to 12.35. Large exponents are written out in full.
    const QList<std::pair<const char *, const char *>> rows{
        {"12", "12"}, {"12.5", "12.5"}, {"12.50", "12.5"}, {"12.345", "12.34"}, {"0.125", "0.12"},
        {"0.135", "0.14"}, {"0.015", "0.02"}, {"0.005", "0"}, {"12.3451", "12.35"}, {"99.995", "100"},
        {"1234567", "1234567"}, {"1e20", "100000000000000000000"}, {"1e-7", "0"}, {"-12.5", "-12.5"},
        {"+5", "5"}, {"0.1", "0.1"}, {"100", "100"}, {"0", "0"},
    };
    for (const auto &[in, out] : rows)
        QTest::newRow(in) << QString::fromUtf8(in) << QString::fromUtf8(out);
    // The whole text must be a finite number. Outer spaces, grouping commas and trailing letters
    // are refused, not skipped or trimmed.
    for (const char *bad : {"", "abc", " 12", "12 ", "12abc", "1,000", "nan", "inf"})
        QTest::newRow(qPrintable(QStringLiteral("not a number: '%1'").arg(QString::fromUtf8(bad))))
            << QString::fromUtf8(bad) << dash;
}

void TestMediaRules::pointsAmount()
{
    QFETCH(QString, points);
    QFETCH(QString, expected);
    QCOMPARE(MediaRules::pointsAmount(points), expected);
}

void TestMediaRules::padded_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("expected");

    // Zeros are added in front and longer text is not cut; a length of zero or less adds nothing.
    // The length counts perceived characters, so the emoji in the last row counts as one and needs
    // two zeros to reach 3. Counting its four code units would add none.
    QTest::newRow("short") << QStringLiteral("7") << 3 << QStringLiteral("007");
    QTest::newRow("exact") << QStringLiteral("123") << 3 << QStringLiteral("123");
    QTest::newRow("long") << QStringLiteral("1234") << 3 << QStringLiteral("1234");
    QTest::newRow("zero length") << QStringLiteral("7") << 0 << QStringLiteral("7");
    QTest::newRow("negative length") << QStringLiteral("7") << -2 << QStringLiteral("7");
    QTest::newRow("empty") << QString() << 2 << QStringLiteral("00");
    // One perceived character of four code units.
    QTest::newRow("grapheme") << QStringLiteral("👍🏽") << 3 << QStringLiteral("00👍🏽");
}

void TestMediaRules::padded()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(QString, expected);
    QCOMPARE(MediaRules::padded(text, length), expected);
}

void TestMediaRules::yuan_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("expected");

    // Two decimals are kept, and ties round away from zero, unlike in pointsAmount: 0.125 gives
    // 0.13 here and 0.12 there. 2.675 must give 2.68 although the nearest double lies just below
    // it, so the decimal digits decide. A value that rounds to zero loses its minus sign.
    const QList<std::pair<const char *, const char *>> rows{
        {"12", "12.00"}, {"1234.567", "1234.57"}, {"1234567", "1234567.00"}, {"0.125", "0.13"},
        {"2.675", "2.68"}, {"-0.125", "-0.13"}, {"-0.001", "0.00"}, {"0.994", "0.99"}, {"9.995", "10.00"},
        {".5", "0.50"}, {"5.", "5.00"}, {"1e3", "1000.00"}, {"1.5E-1", "0.15"}, {"007.1", "7.10"},
    };
    for (const auto &[in, out] : rows)
        QTest::newRow(in) << QString::fromUtf8(in) << QString::fromUtf8(out);
    // A lone point or sign and an exponent without digits are refused, although ".5" and "5." are
    // accepted above. 1e999 is well formed but still gives the dash.
    for (const char *bad : {"", "abc", ".", "-", "1,000", " 1", "1e", "1e999"})
        QTest::newRow(qPrintable(QStringLiteral("not a number: '%1'").arg(QString::fromUtf8(bad))))
            << QString::fromUtf8(bad) << QStringLiteral("—");
}

void TestMediaRules::yuan()
{
    QFETCH(QString, amount);
    QFETCH(QString, expected);
    QCOMPARE(MediaRules::yuan(amount), expected);
}

void TestMediaRules::paymentStatus_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("demo");
    QTest::addColumn<QString>("expected");

    QTest::newRow("paid") << QStringLiteral("paid") << false << QStringLiteral("支付成功");
    // The demo flag changes the text of a paid order; the next row shows that a cancelled one
    // reads the same with the flag set.
    QTest::newRow("paid demo") << QStringLiteral("paid") << true << QStringLiteral("演示完成");
    QTest::newRow("cancelled") << QStringLiteral("cancelled") << true << QStringLiteral("已取消");
    QTest::newRow("failed") << QStringLiteral("failed") << false << QStringLiteral("支付失败");
    QTest::newRow("expired") << QStringLiteral("expired") << false << QStringLiteral("已关闭");
    QTest::newRow("closed") << QStringLiteral("closed") << false << QStringLiteral("已关闭");
    QTest::newRow("unknown") << QStringLiteral("unknown") << false << QStringLiteral("结果待核对");
    // A wrongly cased or empty status falls back to waiting for payment confirmation, so "Paid" is
    // not shown as a success. The status unknown has a text of its own.
    QTest::newRow("Paid") << QStringLiteral("Paid") << false << QStringLiteral("等待支付确认");
    QTest::newRow("empty") << QString() << false << QStringLiteral("等待支付确认");
}

void TestMediaRules::paymentStatus()
{
    QFETCH(QString, status);
    QFETCH(bool, demo);
    QFETCH(QString, expected);
    QCOMPARE(MediaRules::paymentStatus(status, demo), expected);
}

MIRAVEL_TEST_MAIN(TestMediaRules, QCoreApplication)
#include "tst_MediaRules.moc"

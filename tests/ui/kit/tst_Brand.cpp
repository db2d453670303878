/*
 * Pins the brand colours and the appearance setting to literal values. A colour holds a light
 * value, a dark value and an opacity, and resolve() picks one of the two from a bool or from a
 * palette. The data-driven slots feed rows to the slot of the same name without the _data suffix.
 * The colour rows go through both ways of resolving, so the palettes built by Brand must also be
 * recognised as light or dark. The appearance slots check the raw strings in both directions, from
 * enum to text and back.
 */
#include "support/TestEnvironment.h"

#include "ui/kit/theme/Appearance.h"
#include "ui/kit/theme/Brand.h"

#include <QApplication>
#include <QPalette>
#include <QTest>

// BrandColor values travel from the _data slot to QFETCH inside the meta-type system, which has to
// know the type.
Q_DECLARE_METATYPE(BrandColor)

class BrandTest final : public QObject {
    Q_OBJECT
private slots:
    void colours_data();
    void colours();
    void dynamicSplitsTheValue();
    void paletteDarkness();
    void appearanceCases();
    void appearanceFromRawValue_data();
    void appearanceFromRawValue();
};

void BrandTest::colours_data()
{
    QTest::addColumn<BrandColor>("color");
    QTest::addColumn<QString>("light");
    QTest::addColumn<QString>("dark");
    QTest::addColumn<int>("alpha");
    // alpha in 0..255 as Qt rounds it
    QTest::newRow("green") << Brand::green << "#2f7d0e" << "#89f04c" << 255;
    QTest::newRow("canvas") << Brand::canvas << "#f8f8f6" << "#1f1f1e" << 255;
    QTest::newRow("panel") << Brand::panel << "#ffffff" << "#2c2c2a" << 255;
    QTest::newRow("border") << Brand::border << "#d7d7d4" << "#3c3c3a" << 255;
    QTest::newRow("sidebar") << Brand::sidebar << "#f1f1ee" << "#191918" << 255;
    QTest::newRow("chip") << Brand::chip << "#ededea" << "#343432" << 255;
    // Translucent tints are black on light and white on dark at one shared opacity: 0.05 * 255 =
    // 12.75, which rounds to 13.
    QTest::newRow("hover") << Brand::hover << "#000000" << "#ffffff" << qRound(0.05 * 255);
    QTest::newRow("selection") << Brand::selection << "#000000" << "#ffffff" << qRound(0.08 * 255);
    QTest::newRow("text") << Brand::text << "#000000" << "#ffffff" << qRound(0.92 * 255);
    QTest::newRow("soft") << Brand::soft << "#000000" << "#ffffff" << qRound(0.70 * 255);
    QTest::newRow("muted") << Brand::muted << "#000000" << "#ffffff" << qRound(0.52 * 255);
    QTest::newRow("warning") << Brand::warning << "#b35a00" << "#ffc26b" << 255;
    QTest::newRow("danger") << Brand::danger << "#c9302c" << "#ff7169" << 255;
    QTest::newRow("accentFill") << Brand::accentFill << "#89f04c" << "#89f04c" << 255;
    QTest::newRow("onAccent") << Brand::onAccent << "#111111" << "#111111" << 255;
}

void BrandTest::colours()
{
    QFETCH(BrandColor, color);
    QFETCH(QString, light);
    QFETCH(QString, dark);
    QFETCH(int, alpha);
    const QColor inLight = color.resolve(false);
    const QColor inDark = color.resolve(true);
    // name() gives #rrggbb without the alpha, so the opacity needs its own comparison below.
    QCOMPARE(inLight.name(), light);
    QCOMPARE(inDark.name(), dark);
    QCOMPARE(inLight.alpha(), alpha);
    QCOMPARE(inDark.alpha(), alpha);
    // QColor equality also looks at the spec, so a colour kept as HSV would differ from the same
    // one in RGB.
    QCOMPARE(inLight.spec(), QColor::Rgb);
    // Through a palette of each appearance.
    QCOMPARE(color.resolve(Brand::palette(true)).name(), dark);
    QCOMPARE(color.resolve(Brand::palette(false)).name(), light);
}

void BrandTest::dynamicSplitsTheValue()
{
    const BrandColor color = Brand::dynamic(0x123456, 0xABCDEF, 0.5);
    // Half opacity is 0.5 * 255 = 127.5, rounded up to 128. The three bytes of 0x123456 become
    // red, green and blue in that order.
    QCOMPARE(color.resolve(false).rgba(), qRgba(0x12, 0x34, 0x56, 128));
    QCOMPARE(color.resolve(true).rgb(), QColor(0xAB, 0xCD, 0xEF).rgb());
    // The second argument of resolve() multiplies the colour's own opacity: 0.5 * 0.12 = 0.06. The
    // tolerance absorbs the rounding of QColor's integer alpha.
    QVERIFY(qAbs(color.resolve(true, 0.12).alphaF() - 0.06f) < 0.001f);
    QCOMPARE(Brand::dynamic(0, 0).alpha, 1.0);
}

void BrandTest::paletteDarkness()
{
    QVERIFY(Brand::isDark(Brand::palette(true)));
    QVERIFY(!Brand::isDark(Brand::palette(false)));
    // Window carries the canvas colour and Base the panel colour; one is checked in each
    // appearance.
    QCOMPARE(Brand::palette(true).color(QPalette::Window), Brand::canvas.resolve(true));
    QCOMPARE(Brand::palette(false).color(QPalette::Base), Brand::panel.resolve(false));
}

void BrandTest::appearanceCases()
{
    const QList<Appearance> all = Appearances::allCases();
    QCOMPARE(all, (QList<Appearance>{Appearance::system, Appearance::light, Appearance::dark}));
    QStringList raw, labels;
    for (Appearance appearance : all) {
        raw << Appearances::rawValue(appearance);
        labels << Appearances::label(appearance);
    }
    QCOMPARE(raw, (QStringList{"system", "light", "dark"}));
    QCOMPARE(labels, (QStringList{"跟随系统", "浅色", "深色"}));
    // An appearance hashes like its raw string, so the two hashes must change together.
    QCOMPARE(qHash(Appearance::dark), qHash(QStringLiteral("dark")));
}

void BrandTest::appearanceFromRawValue_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("expected"); // -1: no value
    QTest::newRow("system") << "system" << int(Appearance::system);
    QTest::newRow("light") << "light" << int(Appearance::light);
    QTest::newRow("dark") << "dark" << int(Appearance::dark);
    QTest::newRow("empty") << "" << -1;
    // Raw values match exactly: neither a capital letter nor a leading blank is forgiven.
    QTest::newRow("capital") << "Dark" << -1;
    QTest::newRow("blank") << " dark" << -1;
}

void BrandTest::appearanceFromRawValue()
{
    QFETCH(QString, raw);
    QFETCH(int, expected);
    const std::optional<Appearance> result = Appearances::fromRawValue(raw);
    // A negative number stands for "no value", which works as long as no Appearance has a negative
    // one.
    if (expected < 0)
        QVERIFY(!result);
    else
        QCOMPARE(int(result.value()), expected);
}

MIRAVEL_TEST_MAIN(BrandTest, QApplication)
#include "tst_Brand.moc"

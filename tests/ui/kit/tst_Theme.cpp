/*
 * Checks that Theme turns a chosen Appearance into the palette and style sheet of the whole
 * application, and that the system mode follows a ColorSchemeDetector or, failing that, the
 * platform's palette. FakeDetector stands in for the desktop: set() stores a preference and emits
 * changed(), and the theme reacts within that call. The palette and style belong to the
 * application and are shared by all tests, so each one applies the appearance it needs before
 * checking. The last test covers how desktop portal replies are read, without a theme.
 */
#include "support/TestEnvironment.h"

#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/theme/PortalColorSchemeDetector.h"
#include "ui/kit/controls/StatusBadge.h"
#include "ui/kit/theme/Theme.h"

#include <QApplication>
#include <QDBusVariant>
#include <QFile>
#include <QMainWindow>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

namespace {

// Starts with an empty optional, meaning the desktop states no preference, until set() is called.
class FakeDetector final : public ColorSchemeDetector {
public:
    std::optional<bool> prefersDark() const override { return m_dark; }
    void set(std::optional<bool> dark)
    {
        // The value is stored before the signal goes out, since a listener may ask prefersDark()
        // from within its slot. The signal is sent even if the value stays the same.
        m_dark = dark;
        emit changed();
    }

private:
    std::optional<bool> m_dark;
};

QColor windowColour()
{
    return QApplication::palette().color(QPalette::Window);
}

} // namespace

class ThemeTest final : public QObject {
    Q_OBJECT
private slots:
    void forcedModesRestyleTheApplication();
    void systemFollowsTheDetector();
    void systemWithoutPreferenceFollowsThePlatformPalette();
    void widgetsRepaintWithoutRestart();
    void menuBarLoadsNoImagePlugin();
    void menusAreRoundedPanels_data();
    void menusAreRoundedPanels();
    void portalValues_data();
    void portalValues();
};

void ThemeTest::forcedModesRestyleTheApplication()
{
    auto detector = std::make_unique<FakeDetector>();
    // Prefers dark while the first forced mode is light, so a theme that listened to the detector
    // would fail the isDark() check below.
    detector->set(true);
    Theme theme(std::move(detector));
    QSignalSpy changed(&theme, &Theme::changed);

    theme.apply(Appearance::light);
    QCOMPARE(changed.count(), 1); // the first apply always styles
    QVERIFY(!theme.isDark());
    QCOMPARE(windowColour(), QColor(0xF8, 0xF8, 0xF6));
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("kitButton")));

    theme.apply(Appearance::dark);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.last().at(0).toBool(), true);
    QCOMPARE(windowColour(), QColor(0x1F, 0x1F, 0x1E));

    theme.apply(Appearance::dark);
    QCOMPARE(changed.count(), 2); // no change, no signal
    theme.apply(Appearance::system); // the detector prefers dark too
    // The appearance changed from dark to system but the result stayed dark. The signal reports a
    // change of look, not of setting.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(theme.appearance(), Appearance::system);
}

void ThemeTest::systemFollowsTheDetector()
{
    auto owned = std::make_unique<FakeDetector>();
    // Theme takes ownership of the detector, so a plain pointer is kept to drive it. It is valid
    // while the theme lives.
    FakeDetector *detector = owned.get();
    detector->set(false);
    Theme theme(std::move(owned));
    QSignalSpy changed(&theme, &Theme::changed);
    theme.apply(Appearance::system);
    QVERIFY(!theme.isDark());

    detector->set(true);
    // One signal from the first apply() and one from the detector.
    QCOMPARE(changed.count(), 2);
    QVERIFY(theme.isDark());
    QCOMPARE(windowColour(), Brand::canvas.resolve(true));

    // A forced mode ignores the desktop.
    theme.apply(Appearance::light);
    QCOMPARE(changed.count(), 3);
    // The flips end on dark, so the return to system below has something to pick up. That dark has
    // to come from asking the detector again, as it sends no further signal.
    detector->set(true);
    detector->set(false);
    detector->set(true);
    QCOMPARE(changed.count(), 3);
    QVERIFY(!theme.isDark());

    theme.apply(Appearance::system);
    QVERIFY(theme.isDark());
    QCOMPARE(changed.count(), 4);
}

void ThemeTest::systemWithoutPreferenceFollowsThePlatformPalette()
{
    // The palette in place when the theme starts is the platform's.
    QPalette platform = QApplication::palette();
    // A dark window colour has to be read as a dark desktop; the light 0xEE further down gives the
    // opposite case.
    platform.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    QApplication::setPalette(platform);
    {
        Theme theme(std::make_unique<FakeDetector>());
        theme.apply(Appearance::system);
        QVERIFY(theme.isDark());
    }
    // The first theme is gone by now, ended by its block, so the next one starts from this light
    // palette.
    platform.setColor(QPalette::Window, QColor(0xEE, 0xEE, 0xEE));
    QApplication::setPalette(platform);
    // No detector at all is treated like one without a preference.
    Theme theme(nullptr);
    theme.apply(Appearance::system);
    QVERIFY(!theme.isDark());
}

void ThemeTest::widgetsRepaintWithoutRestart()
{
    Theme theme(std::make_unique<FakeDetector>());
    theme.apply(Appearance::light);
    QWidget window;
    StatusBadge badge(QStringLiteral("failed"), &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Given a widget, resolve() chooses light or dark from that widget's appearance, so the same
    // badge gives another colour once the theme has changed.
    QCOMPARE(StatusBadge::family(badge.value()).resolve(&badge), Brand::danger.resolve(false));
    theme.apply(Appearance::dark);
    QCOMPARE(StatusBadge::family(badge.value()).resolve(&badge), Brand::danger.resolve(true));
    QCOMPARE(window.palette().color(QPalette::Window), Brand::canvas.resolve(true));
}

// The window's menu bar asks the style for its extension arrow as it is made; a picture file
// there would load every image format plugin at start.
void ThemeTest::menuBarLoadsNoImagePlugin()
{
    Theme theme(std::make_unique<FakeDetector>());
    theme.apply(Appearance::light);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("文件"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Asks for the arrow directly as well. It has to exist, so leaving it out is no way of
    // avoiding the plugin.
    QVERIFY(!QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).isNull());
    // Linux lists the files mapped into the process here, loaded plugins among them. The list
    // covers the whole process, so a plugin loaded by an earlier test would be found too.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        QSKIP("no process map here");
    QVERIFY2(!maps.readAll().contains("/imageformats/"), "an image format plugin was loaded");
}

// A menu is the kit's rounded panel, not a square window with a rounded drawing inside: its
// corners show what lies behind it.
void ThemeTest::menusAreRoundedPanels_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void ThemeTest::menusAreRoundedPanels()
{
    QFETCH(bool, dark);
    Theme theme(nullptr);
    theme.apply(dark ? Appearance::dark : Appearance::light);
    QMenu menu;
    menu.addAction(QStringLiteral("个人设置"));
    menu.addAction(QStringLiteral("退出登录"));
    // popup() returns at once, whereas exec() would block the test until the menu closed.
    menu.popup(QPoint(100, 100));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QVERIFY(menu.testAttribute(Qt::WA_TranslucentBackground));
    const QImage shot = menu.grab().toImage();
    QVERIFY(shot.save(QStringLiteral("%1/menu-%2.png")
                          .arg(TestEnvironment::outputDir(), dark ? QStringLiteral("dark") : QStringLiteral("light"))));
    QCOMPARE(shot.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(shot.pixelColor(shot.width() - 1, shot.height() - 1).alpha(), 0);
    // Taken half way along the top edge and three pixels down, clear of the rounded corners. rgb()
    // leaves alpha out of the comparison.
    QCOMPARE(shot.pixelColor(shot.width() / 2, 3).rgb(), Brand::panel.resolve(dark).rgb());
    menu.hide();
    // Leaves the application light for whatever runs next.
    theme.apply(Appearance::light);
}

void ThemeTest::portalValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("expected"); // -1 none, 0 light, 1 dark
    // In the portal's color-scheme setting 1 asks for dark, 2 for light and 0 states no
    // preference.
    QTest::newRow("dark") << QVariant::fromValue(1u) << 1;
    QTest::newRow("light") << QVariant::fromValue(2u) << 0;
    QTest::newRow("no preference") << QVariant::fromValue(0u) << -1;
    // A D-Bus reply may carry the number inside one or more variants, so they have to be unwrapped
    // however deep they go.
    QTest::newRow("wrapped dark") << QVariant::fromValue(QDBusVariant(QVariant::fromValue(1u))) << 1;
    QTest::newRow("doubly wrapped light")
        << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(2u))))) << 0;
    // The word is not interpreted: anything but a number counts as no preference.
    QTest::newRow("text") << QVariant(QStringLiteral("dark")) << -1;
}

void ThemeTest::portalValues()
{
    QFETCH(QVariant, value);
    QFETCH(int, expected);
    const std::optional<bool> result = PortalColorSchemeDetector::fromPortalValue(value);
    QCOMPARE(result.has_value() ? int(*result) : -1, expected);
}

MIRAVEL_TEST_MAIN(ThemeTest, QApplication)
#include "tst_Theme.moc"

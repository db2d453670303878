/*
 * Checks that the icons of four screens are drawn in the colour of the current appearance, at the
 * start and after each of three live switches. A data row names a screen, a control and a Brand
 * colour. The test puts a Theme over a hand-driven desktop, then builds the screen once inside an
 * Area and keeps it through the switches, so an icon coloured only at construction fails at the
 * first one. At each step Area::symbol() fetches the icon anew, symbolInk() gives its colour and
 * sameInk() compares that with the Brand colour resolved for light or dark.
 */
#include "support/StoreFixture.h"
#include "support/SymbolInk.h"
#include "support/TestEnvironment.h"
#include "support/TestPageContext.h"

#include "store/AppStore.h"
#include "ui/inspiration/AssetCenterView.h"
#include "ui/inspiration/InspirationView.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/theme/Theme.h"
#include "ui/projects/ProjectsView.h"
#include "ui/shell/settings/AppearancePreference.h"
#include "ui/shell/settings/SettingsView.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

class Desktop final : public ColorSchemeDetector {
public:
    std::optional<bool> prefersDark() const override { return m_dark; }
    void set(bool dark)
    {
        // The value is stored before the signal goes out, so a directly connected slot that calls
        // prefersDark() reads the new one.
        m_dark = dark;
        emit changed();
    }

private:
    // Starts as a definite "light" rather than as an empty optional, which would mean the desktop
    // states no preference.
    std::optional<bool> m_dark = false;
};

// Names other than the three tested give Brand::text, which is how the "text" row gets its colour.
// A row with a further colour needs a branch here.
BrandColor brandColor(const QString &name)
{
    if (name == u"soft")
        return Brand::soft;
    if (name == u"muted")
        return Brand::muted;
    if (name == u"green")
        return Brand::green;
    return Brand::text;
}

bool sameInk(const QColor &drawn, const QColor &expected)
{
    // A fully transparent colour never matches, whatever its channels. Each channel may be off by
    // 2 for rounding: with an expected red of 100, 98 to 102 pass and 103 fails.
    return drawn.alpha() > 0 && qAbs(drawn.red() - expected.red()) <= 2 && qAbs(drawn.green() - expected.green()) <= 2
           && qAbs(drawn.blue() - expected.blue()) <= 2;
}

// One screen of the application, built on a signed-in store, and how to read one of its symbols.
struct Area {
    // The order of these members matters: pages and preference are built from the fixture, and the
    // view from all of them. Destruction runs the other way, so the view goes first, while what it
    // was given still exists.
    StoreFixture fixture{QStringLiteral("tok")};
    TestPageContext pages{&fixture.store()};
    AppearancePreference preference{&fixture.settings()};
    std::unique_ptr<QWidget> view;

    explicit Area(const QString &area)
    {
        if (area == u"inspiration")
            view = std::make_unique<InspirationView>(pages.context(), nullptr, 30ms);
        else if (area == u"assets")
            view = std::make_unique<AssetCenterView>(pages.context(), nullptr, 30ms);
        else if (area == u"projects")
            view = std::make_unique<ProjectsView>(pages.context());
        else
            view = std::make_unique<SettingsView>(&fixture.store(), &preference, [] {});
        view->resize(900, 700);
        view->show();
    }

    // `control`: an object name; "name#tab" for a tab's icon, "name@" for a line edit's symbol.
    QImage symbol(const QString &control) const
    {
        // "assetSearch@" looks up the line edit "assetSearch". The first action that has an icon
        // is taken; if none has one, the result is a null image.
        if (control.endsWith(u'@')) {
            auto *field = view->findChild<QLineEdit *>(control.chopped(1));
            for (QAction *action : field->actions()) {
                if (!action->icon().isNull())
                    return action->icon().pixmap(QSize(14, 14)).toImage();
            }
            return {};
        }
        // "settingsTabs#1" splits at the hash into the object name "settingsTabs" and the tab
        // index 1.
        if (const qsizetype hash = control.indexOf(u'#'); hash >= 0) {
            auto *tabs = view->findChild<QTabWidget *>(control.left(hash));
            return tabs->tabIcon(control.mid(hash + 1).toInt()).pixmap(QSize(16, 16)).toImage();
        }
        auto *button = view->findChild<QAbstractButton *>(control);
        // An icon can hold a separate picture for each mode, so a disabled button is read in
        // Disabled mode. The row for the disabled submit button relies on this to see the muted
        // tint.
        return button->icon().pixmap(button->iconSize(), button->isEnabled() ? QIcon::Normal : QIcon::Disabled).toImage();
    }
};

} // namespace

class SymbolAppearanceTest final : public QObject {
    Q_OBJECT

private slots:
    // A live switch of appearance, by the desktop or by the app's own setting, redraws every
    // symbol in the new appearance's colour.
    void symbolsFollowALiveSwitch_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("color"); // the Brand colour, by name
        QTest::newRow("inspiration refresh") << "inspiration" << "refresh" << "soft";
        QTest::newRow("inspiration history") << "inspiration" << "history" << "soft";
        QTest::newRow("inspiration new creation") << "inspiration" << "newCreation" << "soft";
        QTest::newRow("composer upload") << "inspiration" << "uploadReference" << "soft";
        QTest::newRow("composer options") << "inspiration" << "agentOptions" << "soft";
        // Disabled until there is text: the symbol on the filled button takes the muted tint.
        QTest::newRow("composer submit, disabled") << "inspiration" << "submitCreation" << "muted";
        QTest::newRow("asset search") << "assets" << "assetSearch@" << "muted";
        QTest::newRow("asset refresh") << "assets" << "assetRefresh" << "text";
        QTest::newRow("asset folder path") << "assets" << "folderPath" << "green";
        QTest::newRow("project search") << "projects" << "projectSearch@" << "muted";
        QTest::newRow("settings general tab") << "settings" << "settingsTabs#0" << "soft";
        QTest::newRow("settings connection tab") << "settings" << "settingsTabs#1" << "soft";
    }
    void symbolsFollowALiveSwitch()
    {
        QFETCH(QString, area);
        QFETCH(QString, control);
        QFETCH(QString, color);
        const BrandColor brand = brandColor(color);
        auto owned = std::make_unique<Desktop>();
        // The Theme takes over the detector, so a plain pointer is kept for set(). It is used only
        // while the theme is in scope.
        Desktop *desktop = owned.get();
        Theme theme(std::move(owned));
        theme.apply(Appearance::system);
        Area screen(area);
        QVERIFY(QTest::qWaitForWindowExposed(screen.view.get()));
        QVERIFY2(sameInk(symbolInk(screen.symbol(control)), brand.resolve(false)), "light at start");

        desktop->set(true); // the desktop turns dark while the app follows it
        QCoreApplication::processEvents();
        QVERIFY2(sameInk(symbolInk(screen.symbol(control)), brand.resolve(true)), "dark after the desktop's switch");

        // The desktop still reports dark here, so light ink shows that the app's own setting
        // overrides it.
        theme.apply(Appearance::light); // the app's own setting
        QCoreApplication::processEvents();
        QVERIFY2(sameInk(symbolInk(screen.symbol(control)), brand.resolve(false)), "light after the setting");

        theme.apply(Appearance::dark);
        QCoreApplication::processEvents();
        QVERIFY2(sameInk(symbolInk(screen.symbol(control)), brand.resolve(true)), "dark after the setting");
        QTest::qWait(20);
        // The name holds only the area, so rows of one area write the same file and the last to
        // run leaves its picture.
        QVERIFY(screen.view->grab().save(TestEnvironment::outputDir() + QStringLiteral("/symbols-%1-dark.png").arg(area)));
    }
};

MIRAVEL_TEST_MAIN(SymbolAppearanceTest, QApplication)
#include "tst_SymbolAppearance.moc"

/*
 * Checks that symbols and control marks grow with the application's text. One test runs at ratios
 * 1.0 and 1.5 and compares the sizes that widgets report, and for the switch also the drawn
 * pixels, with atRatio() of the design size. The other draws the first sidebar row at both ratios
 * and compares the two ink areas found by inkBounds(). In both, the ApplicationFont comes before
 * the widgets and stays in scope as long as they do, since it sets the ratio they are measured
 * against.
 */
#include "support/TextFit.h"
#include "ui/projects/ProjectsTestSupport.h"

#include "ui/kit/controls/ToggleSwitch.h"
#include "ui/kit/sheets/FormSheet.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/SymbolBinding.h"
#include "ui/projects/ProjectOptionFields.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/Sidebar.h"
#include "ui/shell/SidebarRow.h"
#include "ui/shell/settings/AppearancePreference.h"
#include "ui/shell/settings/SettingsWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QRadioButton>
#include <QStyleOption>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Two styles and two ratios, enough for newProjectForm() to build a sheet with radio buttons to
// measure.
const JSON options = JSON::object(
    {{"styles", JSON::array({JSON::object({{"id", 3}, {"label", "写实电影质感"}}), JSON::object({{"id", 5}, {"label", "日系动漫"}})})},
     {"ratio", JSON::array({JSON::object({{"value", "9:16"}, {"label", "竖屏 9:16"}}),
                            JSON::object({{"value", "16:9"}, {"label", "横屏 16:9"}})})}});

// The design's size at the ratio the test's text is raised by.
int atRatio(int design, qreal factor)
{
    // Rounds to whole pixels: 16 at 1.5 gives 24, while 13 at 1.5 is 19.5 and gives 20.
    return qRound(design * factor);
}

// The rectangle the strokes of a drawn symbol cover in a picture's region.
QRect inkBounds(const QImage &picture, const QRect &region, const QColor &background)
{
    // Starts as a null rectangle. Uniting it with the first ink pixel gives just that pixel, and
    // it stays empty if no pixel counts as ink.
    QRect bounds;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <=. The
    // coordinates are the image's own pixels, so they agree with widget coordinates at a device
    // pixel ratio of 1.
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            const int distance = qAbs(pixel.red() - background.red()) + qAbs(pixel.green() - background.green())
                                 + qAbs(pixel.blue() - background.blue());
            // The distance sums three channels and ranges from 0 to 765. On white, (225, 225, 225)
            // is exactly 90 away and is ignored, while (224, 225, 225) is 91 away and counts. This
            // leaves out the faint outer edge of smoothed strokes.
            if (distance > 90)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

} // namespace

class SymbolSizeTest final : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs symbolsFollowText() once for each row this slot adds, pairing the two by the
    // _data suffix.
    void symbolsFollowText_data();
    void symbolsFollowText();
    void sidebarSymbolsFollowText();
};

void SymbolSizeTest::symbolsFollowText_data()
{
    QTest::addColumn<qreal>("factor");
    QTest::newRow("desktop text") << 1.0;
    QTest::newRow("half as large again") << 1.5;
}

// Beside text raised by a ratio, the symbols of the sidebar, the page header and the buttons,
// the settings window's tabs, the marks of radio buttons and the kit's switch are their design's
// size times the same ratio.
void SymbolSizeTest::symbolsFollowText()
{
    QFETCH(qreal, factor);
    ApplicationFont text(factor);
    // Confirms the premise first: if the font had not been raised, every size below would be
    // measured against the wrong ratio.
    QCOMPARE(Fonts::ratio(QApplication::font()), factor);
    Theme theme(std::make_unique<NoColorPreference>());
    theme.apply(Appearance::light);

    SignedIn session;
    MainWindow window(session.context());
    window.resize(1280, 820);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TestEnvironment::settleLayouts();
    int buttons = 0;
    for (QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
        // Widgets with no symbol bound to them are skipped. The counters after the loops make sure
        // that skipping did not leave nothing to check.
        const std::optional<Symbol> symbol = SymbolBinding::bound(button);
        if (!symbol)
            continue;
        const int side = atRatio(symbol->size, factor);
        const QString what = button->objectName() + u' ' + symbol->name;
        QVERIFY2(button->iconSize() == QSize(side, side), qPrintable(what));
        // actualSize() never exceeds the size asked for, so asking for exactly the side could hide
        // a larger picture. A symbol designed at 16 is asked for at 48 when the factor is 1.5, and
        // must still answer 24.
        QVERIFY2(button->icon().actualSize(QSize(side, side) * 2) == QSize(side, side), qPrintable(what));
        ++buttons;
    }
    QVERIFY(buttons >= 2); // the sidebar's new creation and the page header's back button at least
    int labels = 0;
    for (QLabel *label : window.findChildren<QLabel *>()) {
        const std::optional<Symbol> symbol = SymbolBinding::bound(label);
        if (!symbol)
            continue;
        const int side = atRatio(symbol->size, factor);
        // The size is taken in device-independent pixels, so a pixmap rendered for a dense screen
        // still compares with the logical side.
        QVERIFY2(label->pixmap().deviceIndependentSize().toSize() == QSize(side, side), qPrintable(symbol->name));
        // The label itself must have room for the whole symbol, or a pixmap of the right size
        // would be cut off.
        QVERIFY2(label->width() >= side && label->height() >= side, qPrintable(symbol->name));
        ++labels;
    }
    QVERIFY(labels >= 1); // the account footer's ellipsis
    for (const bool dark : {false, true}) {
        theme.apply(dark ? Appearance::dark : Appearance::light);
        TestEnvironment::settleLayouts();
        const QString picture = QStringLiteral("%1/symbols-main-%2x-%3.png")
                                    .arg(TestEnvironment::outputDir(), factor > 1 ? QStringLiteral("1.5") : QStringLiteral("1"),
                                         dark ? QStringLiteral("dark") : QStringLiteral("light"));
        QVERIFY(window.grab().save(picture));
        qInfo("saved %s", qPrintable(picture));
    }
    theme.apply(Appearance::light);

    AppearancePreference appearance(&session.fixture.settings());
    SettingsWindow settings(&session.store(), &appearance, [] {});
    settings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    auto *tabs = settings.findChild<QTabWidget *>(QStringLiteral("settingsTabs"));
    QVERIFY(tabs);
    // 16 by 16 at ratio 1 and 24 by 24 at 1.5.
    QCOMPARE(tabs->iconSize(), QSize(atRatio(16, factor), atRatio(16, factor)));

    FormSheet sheet(newProjectForm(options));
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    const QList<QRadioButton *> radios = sheet.findChildren<QRadioButton *>();
    QVERIFY(!radios.isEmpty());
    for (QRadioButton *radio : radios) {
        QStyleOptionButton option;
        option.initFrom(radio);
        for (const bool checked : {false, true}) {
            // initFrom() copies general widget state such as enabled and focus, but not whether
            // the button is checked. Both flags are therefore set by hand, as opposites, and the
            // mark must have the same size either way.
            option.state.setFlag(QStyle::State_On, checked);
            option.state.setFlag(QStyle::State_Off, !checked);
            const QRect mark = radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
            QCOMPARE(mark.size(), QSize(atRatio(16, factor), atRatio(16, factor)));
        }
    }

    // The kit's switch: its track, as laid out and as drawn, on and off.
    QWidget row;
    auto *column = new QVBoxLayout(&row);
    QList<ToggleSwitch *> toggles;
    for (const bool on : {false, true}) {
        auto *toggle = new ToggleSwitch(QStringLiteral("生成音效"), &row);
        toggle->setChecked(on);
        column->addWidget(toggle);
        toggles << toggle;
    }
    row.resize(240, row.sizeHint().height());
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    for (ToggleSwitch *toggle : std::as_const(toggles))
        toggle->clearFocus(); // the focus ring lies around the track
    TestEnvironment::settleLayouts();
    // 36 by 20 at ratio 1 and 54 by 30 at 1.5.
    const QSize track(atRatio(36, factor), atRatio(20, factor));
    const QImage picture = row.grab().toImage();
    // A pixel next to the row's corner serves as the background that ink is told apart from.
    const QColor background = picture.pixelColor(1, 1);
    for (ToggleSwitch *toggle : std::as_const(toggles)) {
        QCOMPARE(toggle->trackRect().size(), track);
        QVERIFY(toggle->height() >= track.height());
        // trackRect() is in the switch's own coordinates, so it is moved by the switch's position
        // in the row. The 2 extra pixels on each side let an oversized track show: one of 36 by 20
        // is searched in 40 by 24, and ink filling that area fails the check below.
        const QRect around = toggle->trackRect().adjusted(-2, -2, 2, 2).translated(toggle->pos());
        const QRect drawn = inkBounds(picture, around, background);
        // One pixel of difference is allowed for smoothed edges that fall on either side of the
        // ink threshold.
        QVERIFY2(qAbs(drawn.width() - track.width()) <= 1 && qAbs(drawn.height() - track.height()) <= 1,
                 qPrintable(QStringLiteral("%1x%2").arg(drawn.width()).arg(drawn.height())));
    }
    for (const bool dark : {false, true}) {
        theme.apply(dark ? Appearance::dark : Appearance::light);
        TestEnvironment::settleLayouts();
        const QString path = QStringLiteral("%1/switch-%2x-%3.png")
                                 .arg(TestEnvironment::outputDir(), factor > 1 ? QStringLiteral("1.5") : QStringLiteral("1"),
                                      dark ? QStringLiteral("dark") : QStringLiteral("light"));
        QVERIFY(row.grab().save(path));
        qInfo("saved %s", qPrintable(path));
    }
}

// The sidebar's rows draw their symbols themselves: the strokes cover the ratio's larger area.
void SymbolSizeTest::sidebarSymbolsFollowText()
{
    // Filled across both rounds of the loop: index 0 is the row at ratio 1.0, index 1 at 1.5.
    QList<QRect> drawn;
    for (const qreal factor : {1.0, 1.5}) {
        // Font, theme, session and window belong to one round. They are gone before the next
        // factor is set, so no widget from the first round is measured in the second.
        ApplicationFont text(factor);
        Theme theme(std::make_unique<NoColorPreference>());
        theme.apply(Appearance::light);
        SignedIn session;
        MainWindow window(session.context());
        window.resize(1280, 820);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TestEnvironment::settleLayouts();
        SidebarRow *row = window.sidebar()->rows().constFirst();
        QCOMPARE(row->height(), atRatio(SidebarRow::rowHeight, factor));
        const QImage picture = row->grab().toImage();
        // The background is read 3 pixels in from the right edge at half height, away from the
        // symbol. The column searched next is 28 pixels wide at ratio 1.0 and 37 at 1.5, as only
        // the 18 grows and the 10 stays.
        const QColor background = picture.pixelColor(picture.width() - 3, picture.height() / 2);
        // The symbol's column: left of where the title starts.
        drawn << inkBounds(picture, QRect(0, 0, atRatio(18, factor) + 10, picture.height()), background);
        // An empty area would mean no stroke was found, and two empty areas would agree with each
        // other in the comparison below.
        QVERIFY(!drawn.constLast().isEmpty());
    }
    // Both areas are whole pixels, so the scaled one may be off by 2. A symbol 16 wide at first
    // must be 22 to 26 wide at 1.5; one that had not grown would miss by 8.
    QVERIFY2(qAbs(drawn[1].width() - drawn[0].width() * 1.5) <= 2 && qAbs(drawn[1].height() - drawn[0].height() * 1.5) <= 2,
             qPrintable(QStringLiteral("%1x%2 then %3x%4")
                            .arg(drawn[0].width())
                            .arg(drawn[0].height())
                            .arg(drawn[1].width())
                            .arg(drawn[1].height())));
}

MIRAVEL_TEST_MAIN(SymbolSizeTest, QApplication)
#include "tst_SymbolSize.moc"

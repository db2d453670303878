/*
 * Checks that text sizes follow the application font and that whole screens still have room for
 * their text when it grows. The first test compares single font styles with a table of pixel
 * sizes. The second takes a builder function from its data row, which fills a Shown with a widget
 * and the objects behind it, fed with canned service answers. It then steps through the states of
 * that screen, looks for clipped text and saves a picture of each. Font and theme are set before
 * the builder runs, so the screen is created under them.
 */
#include "ProjectsTestSupport.h"

#include "support/TextFit.h"

#include "store/IAPStore.h"
#include "store/LocalPlatformStore.h"
#include "ui/kit/controls/ChipTabs.h"
#include "ui/kit/page/PageModel.h"
#include "ui/kit/sheets/FormSheet.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/projects/ProjectCard.h"
#include "ui/projects/ProjectOptionFields.h"
#include "ui/projects/ProjectsView.h"
#include "ui/purchase/PurchaseView.h"
#include "ui/shell/LoginView.h"
#include "ui/shell/profile/DevicesView.h"
#include "ui/shell/settings/AppearancePreference.h"
#include "ui/shell/settings/SettingsWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <memory>

namespace {

JSON projectRow(int id, const QString &name, int episodes, const char *status)
{
    return JSON::object({{"id", id}, {"name", name}, {"episodes", episodes}, {"status", status}, {"cover", ""}});
}

// The id is taken as JSON because the rows mix numbers with a string such as "a7".
JSON deviceRow(JSON id, JSON name, JSON current, JSON lastSeen)
{
    return JSON::object({{"id", id}, {"deviceName", name}, {"current", current}, {"lastSeenAt", lastSeen}});
}

// The flag before the period is derived from it, so the two can't disagree: the points product
// passes nullopt and gets false.
PlatformProduct product(const char *id, const char *name, const char *price, std::optional<SubscriptionPeriod> period)
{
    return PlatformProduct{QString::fromUtf8(id), QString::fromUtf8(name), QStringLiteral("平台说明"),
                           QString::fromUtf8(price), period.has_value(), period};
}

JSON catalogueRow(const char *id, const char *kind, const char *name, const char *detail = "")
{
    return JSON::object({{"productId", id}, {"kind", kind}, {"name", name}, {"description", detail}});
}

// Serves both as direct input to the new-project form and as the projects page's answer for
// workspace/options.
const JSON options = JSON::object(
    {{"styles", JSON::array({JSON::object({{"id", 3}, {"label", "写实电影质感"}}), JSON::object({{"id", 5}, {"label", "日系动漫"}})})},
     {"ratio", JSON::array({JSON::object({{"value", "9:16"}, {"label", "竖屏 9:16"}}),
                            JSON::object({{"value", "16:9"}, {"label", "横屏 16:9"}})})}});

// One screen on show, with what it needs kept alive. `views` are the states to check in turn
// (tabs of one window); each is called before its check and names the picture it saves.
struct Shown {
    // Members are destroyed from last to first: the views go before the widget, and the widget
    // before the preference, page context, session and fixture it was built on. A new member that
    // a widget points to belongs above the widget.
    std::unique_ptr<StoreFixture> fixture;
    std::unique_ptr<SignedIn> session;
    std::unique_ptr<TestPageContext> pages;
    std::unique_ptr<AppearancePreference> appearance;
    std::unique_ptr<QWidget> widget;
    // The functions may hold plain pointers to the widget or its children. These stay valid when
    // the builder moves its unique_ptr in here, as only ownership moves, not the widget.
    QList<std::pair<QString, std::function<void()>>> views;
    bool canvasCorner = false; // the screen's corner shows the window's canvas
};

// Returns false if the data doesn't arrive or the window isn't exposed in time, so that the
// caller's QVERIFY reports the builder concerned. Leave out loaded for a screen with no data to
// wait for. Layouts are settled last, once the loaded content is in place.
bool showAndSettle(QWidget *widget, const std::function<bool()> &loaded = {})
{
    widget->show();
    if (loaded && !StoreFixture::waitFor(loaded))
        return false;
    if (!QTest::qWaitForWindowExposed(widget))
        return false;
    TestEnvironment::settleLayouts();
    return true;
}

// The sign-in screen in the main window's first size.
void signIn(Shown &screen)
{
    screen.fixture = std::make_unique<StoreFixture>();
    auto view = std::make_unique<LoginView>(&screen.fixture->store());
    view->resize(1280, 820);
    QVERIFY(showAndSettle(view.get()));
    screen.widget = std::move(view);
    // A screen with one state still needs one entry, since the check loops over the views. The
    // empty name leaves the suffix off the picture's file name.
    screen.views = {{QString(), [] {}}};
    screen.canvasCorner = true;
}

// A form sheet: the new-project form with a message under its fields.
void formSheet(Shown &screen)
{
    NativeForm form = newProjectForm(options);
    // Puts one more line of text on the sheet, so that it is checked for clipping as well.
    form.message = QStringLiteral("创建后可在设定中上传剧本");
    auto sheet = std::make_unique<FormSheet>(form);
    QVERIFY(showAndSettle(sheet.get()));
    screen.widget = std::move(sheet);
    screen.views = {{QString(), [] {}}};
    screen.canvasCorner = true;
}

// A card grid: the projects page with three projects, at the main window's smallest content.
void cardGrid(Shown &screen)
{
    screen.session = std::make_unique<SignedIn>();
    // Both answers are registered before the view is created, so they are ready whenever it asks
    // for them.
    screen.session->service().on(
        "GET", QStringLiteral("workspace/projects"),
        FakeReply::envelope(JSON::object({{"list", JSON::array({projectRow(1, QStringLiteral("春日物语"), 12, "active"),
                                                                projectRow(2, QStringLiteral("Spring Tales"), 2, "production"),
                                                                projectRow(3, QStringLiteral("秋风"), 24, "completed")})}})));
    screen.session->service().on("GET", QStringLiteral("workspace/options"), FakeReply::envelope(options));
    auto view = std::make_unique<ProjectsView>(screen.session->context());
    view->resize(980, 640);
    ProjectsView *page = view.get();
    // Waiting for the load matters: without the rows, the cards and their texts would not be there
    // to check.
    QVERIFY(showAndSettle(page, [page] { return page->page()->loaded(); }));
    QCOMPARE(page->cards().size(), 3);
    // The cards' texts grew with the application font.
    QCOMPARE(page->cards()[0]->findChild<QLabel *>(QStringLiteral("projectEpisodes"))->font().pixelSize(),
             Fonts::footnote().pixelSize());
    screen.widget = std::move(view);
    screen.views = {{QString(), [] {}}};
    screen.canvasCorner = true;
}

// A list page: the signed-in devices.
void listPage(Shown &screen)
{
    screen.fixture = std::make_unique<StoreFixture>(QStringLiteral("tok"));
    screen.fixture->service().on(
        "GET", QStringLiteral("auth/devices"),
        FakeReply::envelope(JSON::object(
            {{"devices", JSON::array({deviceRow(11, "MacBook Pro", true, "2026-12-16 18:00"),
                                      deviceRow(12, "Windows 台式机", false, "2026-12-15 09:30"),
                                      deviceRow("a7", "iPhone 15", false, "昨天 21:04")})}})));
    screen.pages = std::make_unique<TestPageContext>(&screen.fixture->store());
    auto view = std::make_unique<DevicesView>(screen.pages->context());
    view->resize(720, 560);
    DevicesView *page = view.get();
    // Asking for cards as well as a finished load means an empty list times out here instead of
    // passing as a page without clipped text.
    QVERIFY(showAndSettle(page, [page] { return page->page()->loaded() && !page->cards().isEmpty(); }));
    screen.widget = std::move(view);
    screen.views = {{QString(), [] {}}};
}

// The settings window, each of its tabs.
void settingsWindow(Shown &screen)
{
    screen.session = std::make_unique<SignedIn>();
    // Kept in the Shown because the window receives a plain pointer to it and is used long after
    // this function returns.
    screen.appearance = std::make_unique<AppearancePreference>(&screen.session->fixture.settings());
    auto window = std::make_unique<SettingsWindow>(&screen.session->store(), screen.appearance.get(), [] {});
    QVERIFY(showAndSettle(window.get()));
    auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("settingsTabs"));
    QVERIFY(tabs);
    // The tabs are counted at run time, so a new tab is checked without a change here. The names
    // run tab0, tab1 and so on, and end up in the picture names.
    for (int tab = 0; tab < tabs->count(); ++tab)
        screen.views.append({QStringLiteral("tab%1").arg(tab), [tabs, tab] {
                                 // Clipping is measured right after this function, so the layouts
                                 // must settle on the new tab first.
                                 tabs->setCurrentIndex(tab);
                                 TestEnvironment::settleLayouts();
                             }});
    screen.widget = std::move(window);
}

// The purchase screen with its catalogue, on each of its two tabs.
void purchaseScreen(Shown &screen)
{
    screen.fixture = std::make_unique<StoreFixture>(QStringLiteral("tok"));
    StoreFixture &fixture = *screen.fixture;
    // General answers come before selectTeam(), so a request that it sets off would already find
    // its reply.
    fixture.answerWorkspaceLoads();
    fixture.service().on("GET", QStringLiteral("order/payment/capabilities"),
                         FakeReply::envelope(JSON::object({{"appleIAP", true}})));
    fixture.store().selectTeam(JSON::object({{"id", "t1"}, {"name", "创作工作室"}}));
    // The same three ids return in the catalogue answer below. The platform's entries bring the
    // price and period, the catalogue's the kind and detail text, so keep the two lists in step.
    fixture.platform().setProducts(
        {product("plan.month", "月度会员", "¥30.00", SubscriptionPeriod{SubscriptionPeriod::Unit::month, 1}),
         product("plan.year", "年度会员", "¥298.00", SubscriptionPeriod{SubscriptionPeriod::Unit::year, 1}),
         product("points.600", "600 积分", "¥6.00", std::nullopt)});
    fixture.service().on(
        "GET", QStringLiteral("order/iap/products"),
        FakeReply::envelope(JSON::object(
            {{"list", JSON::array({catalogueRow("plan.month", "plan", "月度会员", "每月赠送 600 积分，解锁高清导出"),
                                   catalogueRow("plan.year", "plan", "年度会员", "每年赠送 9000 积分，全部模型可用"),
                                   catalogueRow("points.600", "points", "600 积分")})}})));
    screen.pages = std::make_unique<TestPageContext>(&fixture.store());
    auto view = std::make_unique<PurchaseView>(screen.pages->context(), QStringLiteral("plan"));
    view->resize(980, 640);
    PurchaseView *page = view.get();
    QVERIFY(showAndSettle(page, [page] { return !page->productRows().isEmpty(); }));
    // The names are used twice: as the key that finds the chip to click and as the suffix of the
    // picture.
    for (const QString &tab : {QStringLiteral("plan"), QStringLiteral("points")})
        screen.views.append({tab, [page, tab] {
                                 QTest::mouseClick(page->tabs()->chip(tab), Qt::LeftButton);
                                 TestEnvironment::settleLayouts();
                             }});
    screen.widget = std::move(view);
}

using Build = void (*)(Shown &);

} // namespace

// Lets Qt Test carry the function pointer in a data column. The macro must stand at global scope,
// so it comes after the unnamed namespace has closed.
Q_DECLARE_METATYPE(Build)

class TextSizeTest final : public QObject {
    Q_OBJECT
private slots:
    void stylesFollowApplicationFont_data();
    void stylesFollowApplicationFont();
    void screensFitTheirText_data();
    void screensFitTheirText();
};

// Expected sizes are the design size times the application size over 14, rounded, with a ratio of
// at least 1. At 16 pixels the caption is 11 × 16 / 14 = 12.57, so 13, and the title 22 × 16 / 14
// = 25.14, so 25. At 12 pixels the design sizes stay.
void TextSizeTest::stylesFollowApplicationFont_data()
{
    QTest::addColumn<int>("applicationPixels");
    QTest::addColumn<int>("body");
    QTest::addColumn<int>("caption");
    QTest::addColumn<int>("title");
    QTest::addColumn<int>("designed26");
    QTest::newRow("design size") << 14 << 14 << 11 << 22 << 26;
    QTest::newRow("smaller font keeps the design") << 12 << 14 << 11 << 22 << 26;
    QTest::newRow("a little larger") << 16 << 16 << 13 << 25 << 30;
    QTest::newRow("half again") << 21 << 21 << 17 << 33 << 39;
    QTest::newRow("twice") << 28 << 28 << 22 << 44 << 52;
}

// The design's body size is the desktop's, or larger; every other style keeps its ratio to it.
void TextSizeTest::stylesFollowApplicationFont()
{
    QFETCH(int, applicationPixels);
    QFETCH(int, body);
    QFETCH(int, caption);
    QFETCH(int, title);
    QFETCH(int, designed26);
    // The application font is shared by the whole process, so the original is kept to start the
    // second half from and to put back at the end.
    const QFont saved = QApplication::font();
    QFont font = saved;
    font.setPixelSize(applicationPixels);
    QApplication::setFont(font);
    QCOMPARE(Fonts::body().pixelSize(), body);
    QCOMPARE(Fonts::caption().pixelSize(), caption);
    QCOMPARE(Fonts::title().pixelSize(), title);
    QCOMPARE(Fonts::system(26, QFont::DemiBold).pixelSize(), designed26);
    QCOMPARE(Fonts::headline().weight(), QFont::DemiBold);
    // Lengths that belong with the text grow by the same ratio.
    QCOMPARE(Fonts::scaled(26), designed26);
    // Text drawn into a shape of fixed size keeps its size.
    QCOMPARE(Fonts::unscaled(20).pixelSize(), 20);
    QApplication::setFont(saved);

    // A size in points becomes pixels at the screen's resolution (96 dpi in tests).
    font = saved;
    // 16 pixels become 12 points, which 96 dpi turns back into 16. The floating-point setter is
    // needed because 21 pixels are 15.75 points.
    font.setPointSizeF(applicationPixels * 72.0 / 96.0);
    QApplication::setFont(font);
    QCOMPARE(Fonts::body().pixelSize(), body);
    QApplication::setFont(saved);
}

void TextSizeTest::screensFitTheirText_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<qreal>("factor");
    QTest::addColumn<bool>("dark");
    // Each name is paired with its builder and starts the row's tag, so it must be unique and fit
    // for a file name.
    const std::pair<const char *, Build> screens[] = {
        {"signin", &signIn},          {"form", &formSheet},           {"cards", &cardGrid},
        {"list", &listPage},          {"settings", &settingsWindow},  {"purchase", &purchaseScreen},
    };
    for (const auto &[name, build] : screens) {
        // Six screens, two sizes and two appearances give 24 rows, such as "cards-1.5x-dark". The
        // tag knows just the labels 1 and 1.5, so a third factor needs its own label or its rows
        // would share a tag.
        for (const qreal factor : {1.0, 1.5}) {
            for (const bool dark : {false, true})
                QTest::addRow("%s-%sx-%s", name, factor > 1 ? "1.5" : "1", dark ? "dark" : "light")
                    << build << factor << dark;
        }
    }
}

// Every kind of screen, at the desktop's text size and half as large again, in both
// appearances: no label, button or field shows its text cut at its edge.
void TextSizeTest::screensFitTheirText()
{
    QFETCH(Build, build);
    QFETCH(qreal, factor);
    QFETCH(bool, dark);
    // Declared before the theme and the screen, so it is destroyed after both and the widget lives
    // its whole life under this font. At factor 1.5 the body size goes from 14 to 21.
    ApplicationFont text(factor);
    QCOMPARE(Fonts::body().pixelSize(), qRound(14 * factor));
    Theme theme(std::make_unique<NoColorPreference>());
    theme.apply(dark ? Appearance::dark : Appearance::light);
    Shown screen;
    build(screen);
    // A failed QVERIFY inside a builder returns from the builder alone, so the failure has to be
    // looked up here before the half-filled screen is used.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(screen.widget);
    for (const auto &[view, show] : std::as_const(screen.views)) {
        show();
        // Collected now but verified last, so the picture is already on disk when clipped text
        // fails the row.
        const QStringList clipped = TextFit::clippedTexts(screen.widget.get());
        const QString picture = QStringLiteral("%1/text-%2%3.png")
                                    .arg(TestEnvironment::outputDir(), QString::fromLatin1(QTest::currentDataTag()),
                                         view.isEmpty() ? QString() : u'-' + view);
        const QImage shot = screen.widget->grab().toImage();
        QVERIFY(shot.save(picture));
        qInfo("saved %s", qPrintable(picture));
        // Builders that leave canvasCorner false skip this check. For the others, a pixel just
        // inside the top left corner must have the canvas colour of the chosen appearance, which
        // shows that the theme reached the window.
        if (screen.canvasCorner)
            QCOMPARE(shot.pixelColor(1, 1).rgb(), Brand::canvas.resolve(dark).rgb());
        // The message starts with the view's name, because the row's tag alone doesn't say which
        // tab failed. A failure ends the row, so later views are not checked.
        QVERIFY2(clipped.isEmpty(), qPrintable(view + u'\n' + clipped.join(u'\n')));
    }
}

MIRAVEL_TEST_MAIN(TextSizeTest, QApplication)
#include "tst_TextSize.moc"

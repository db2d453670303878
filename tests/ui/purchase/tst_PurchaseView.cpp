/*
 * Runs the purchase page with simulated clicks against a scripted service and a scripted platform
 * store, then checks the widgets and the requests that were sent. A page case builds a
 * StoreFixture, lets prepare() script the answers, and creates the context and the view over the
 * fixture's store, in that order, so the store outlives the page. Showing the page starts a load,
 * so the answers must be in place before show(), and the cases wait for the IAPStore to stop
 * loading before they read rows. Replies that are held keep a load in flight for as long as a case
 * needs it.
 */
#include "support/RunSync.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"
#include "support/TestPageContext.h"

#include "core/rules/IAP.h"
#include "store/IAPStore.h"
#include "store/LocalPlatformStore.h"
#include "ui/kit/controls/CapsuleLabel.h"
#include "ui/kit/controls/ChipTabs.h"
#include "ui/kit/controls/EmptyState.h"
#include "ui/kit/media/PlatformWords.h"
#include "ui/kit/theme/Appearance.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/theme/Theme.h"
#include "ui/purchase/Links.h"
#include "ui/purchase/PendingCard.h"
#include "ui/purchase/ProductRow.h"
#include "ui/purchase/PurchaseTexts.h"
#include "ui/purchase/PurchaseView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

// Shared by the cases that script the answer on this path and those that count the requests sent
// to it, so both sides mean the same path.
const QString verify = QStringLiteral("order/iap/verify");

// The flag before the last field is derived from the period, so the two can't disagree: a
// membership passes a period and gets true, a point pack passes std::nullopt and gets false.
PlatformProduct product(const char *id, const char *name, const char *price, std::optional<SubscriptionPeriod> period)
{
    return PlatformProduct{QString::fromUtf8(id), QString::fromUtf8(name), QStringLiteral("平台说明"),
                           QString::fromUtf8(price), period.has_value(), period};
}

// One catalogue entry in the service's own JSON shape. The productId is what ties it to a
// PlatformProduct; the kind decides whether the plan tab lists it.
JSON row(const char *id, const char *kind, const char *name, const char *detail = "")
{
    return JSON::object({{"productId", id}, {"kind", kind}, {"name", name}, {"description", detail}});
}

// A signed-in store in the workspace "t1" ("创作工作室") whose catalogue holds two memberships,
// one without a platform product and a point pack; without `platformStore` the device has no
// store to buy in.
void prepare(StoreFixture &fixture, bool workspace = true, bool platformStore = true)
{
    // Scripted before the team is selected, so that requests caused by the selection already find
    // an answer.
    fixture.answerWorkspaceLoads();
    if (workspace)
        fixture.store().selectTeam(JSON::object({{"id", "t1"}, {"name", "创作工作室"}}));
    // Skipping setProducts() is all it takes to stand for a device without a store: the page then
    // shows LocalPlatformStore::notAvailableText() and no rows.
    if (platformStore)
        fixture.platform().setProducts(
        {product("plan.month", "月度会员", "¥30.00", SubscriptionPeriod{SubscriptionPeriod::Unit::month, 1}),
         product("plan.year", "年度会员", "¥298.00", SubscriptionPeriod{SubscriptionPeriod::Unit::year, 1}),
         product("points.600", "600 积分", "¥6.00", std::nullopt)});
    // A standing answer, given to each load unless a case queues another reply or scripts the path
    // again. "plan.gone" has no counterpart among the products above, so the plan tab leaves it
    // out and the expected rows are "plan.month" and "plan.year".
    fixture.service().on(
        "GET", QStringLiteral("order/iap/products"),
        FakeReply::envelope(JSON::object(
            {{"list", JSON::array({row("plan.month", "plan", "月度会员", "每月赠送 600 积分，解锁高清导出"),
                                   row("plan.year", "plan", "年度会员", "每年赠送 9000 积分，全部模型可用"),
                                   row("plan.gone", "plan", "季度会员"), row("points.600", "points", "600 积分")})}})));
}

// isVisibleTo() looks at the hidden state of the widget and its parents up to the page, not at
// whether the page itself is on screen. The widget must exist: a findChild() that finds nothing
// would be dereferenced here.
bool visibleIn(const QWidget *widget, const QWidget *page)
{
    return widget->isVisibleTo(page);
}

// Keeps the order in which the page lists its rows, so a comparison checks the sequence as well as
// the content.
QStringList rowIDs(const PurchaseView &view)
{
    QStringList ids;
    for (const ProductRow *row : view.productRows())
        ids << row->item().productID;
    return ids;
}

} // namespace

// Lets a FakeReply travel through a QTest data column, as emptyAndFailed_data() needs;
// QTest::addColumn does not compile for an undeclared type.
Q_DECLARE_METATYPE(FakeReply)

class TestPurchaseView final : public QObject {
    Q_OBJECT

private slots:
    // The match is exact and case-sensitive: "points" opens the points tab, while "Points" falls
    // back to the plan tab like other unknown words.
    void initialTab_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("tab");
        QTest::newRow("points") << "points" << "points";
        QTest::newRow("plan") << "plan" << "plan";
        QTest::newRow("empty item") << "" << "plan";
        QTest::newRow("other word") << "Points" << "plan";
    }

    // Checks the tab twice, on the page and on the tab control, because the two could drift apart
    // while either looks right alone.
    void initialTab()
    {
        QFETCH(QString, initial);
        QFETCH(QString, tab);
        StoreFixture fixture(QStringLiteral("T"));
        prepare(fixture);
        TestPageContext context(&fixture.store());
        PurchaseView view(context, initial);
        view.show();
        QCOMPARE(view.tab(), tab);
        QCOMPARE(view.tabs()->selection(), tab);
        // Moves to whichever tab is not the initial one. Without a real change, the check after
        // hiding and showing would pass even if the page never reset its tab.
        const QString other = tab == u"plan" ? QStringLiteral("points") : QStringLiteral("plan");
        QTest::mouseClick(view.tabs()->chip(other), Qt::LeftButton);
        QCOMPARE(view.tab(), other);
        // Coming back into view starts from the initial tab again.
        view.hide();
        view.show();
        QCOMPARE(view.tab(), tab);
        const bool points = tab == u"points";
        // The points card and the plan section exclude each other, and the restore button goes
        // with the plan section. With "points" the three expected values are true, false, false.
        QCOMPARE(visibleIn(view.findChild<QWidget *>(QStringLiteral("pointsCard")), &view), points);
        QCOMPARE(visibleIn(view.findChild<QWidget *>(QStringLiteral("planSection")), &view), !points);
        QCOMPARE(visibleIn(view.findChild<QWidget *>(QStringLiteral("restorePurchases")), &view), !points);
    }

    // Leaving the page gives up the load it started on appearing, and a given-up load shows no
    // error; the next appearance loads again.
    void leavingCancelsTheLoad_data()
    {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("hidden") << false;
        QTest::newRow("destroyed") << true;
    }

    // The page can go away by being hidden or by being destroyed, and both must end the load. The
    // store belongs to the fixture, so its state can still be read after the view is gone.
    void leavingCancelsTheLoad()
    {
        QFETCH(bool, destroyed);
        StoreFixture fixture(QStringLiteral("T"));
        prepare(fixture);
        FakeService &service = fixture.service();
        // A queued reply is used once, ahead of the standing answer from prepare(). The first load
        // therefore hangs, and the load after the page returns gets the normal catalogue.
        service.enqueue("GET", QStringLiteral("order/iap/products"), FakeReply::held());
        IAPStore &iap = *fixture.store().iap();
        TestPageContext context(&fixture.store());
        auto view = std::make_unique<PurchaseView>(context, QStringLiteral("plan"));
        view->show();
        // Waits until the request has reached the service; leaving earlier would test a load that
        // had not yet asked for anything.
        QVERIFY(StoreFixture::waitFor([&] { return service.heldCount() == 1; }));
        QVERIFY(iap.loading());

        if (destroyed)
            view.reset();
        else
            view->hide();
        // The held reply is never released, so loading can end here only because the load was
        // given up, not because it finished.
        QVERIFY(StoreFixture::waitFor([&] { return !iap.loading(); }, 2000));
        QCOMPARE(iap.error(), std::nullopt);
        QVERIFY(iap.items().isEmpty());
        // The view pointer is null from here on in the destroyed case; what follows needs a page
        // to look at.
        if (destroyed)
            return;
        QVERIFY(!view->findChild<QWidget *>(QStringLiteral("purchaseError"))->isVisibleTo(view.get()));

        view->show();
        QVERIFY(StoreFixture::waitFor([&] { return !iap.loading() && !view->productRows().isEmpty(); }));
        QCOMPARE(rowIDs(*view), (QStringList{"plan.month", "plan.year"}));
        // One request from the load that was given up and one from the new load. A third would
        // mean that coming back started more than one.
        QCOMPARE(service.requestsTo(QStringLiteral("order/iap/products")).size(), 2);
    }

    // Back on the page while the given-up load is still stopping (its capability question is
    // not given up): the page still gets a load of its own.
    void comingBackAtOnceLoadsAgain()
    {
        StoreFixture fixture(QStringLiteral("T"));
        prepare(fixture);
        FakeService &service = fixture.service();
        const QString capabilities = QStringLiteral("order/payment/capabilities");
        // Holds the capability question instead of the catalogue, which stops the first load at a
        // step that hiding the page does not interrupt.
        service.enqueue("GET", capabilities, FakeReply::held());
        IAPStore &iap = *fixture.store().iap();
        TestPageContext context(&fixture.store());
        PurchaseView view(context, QStringLiteral("plan"));
        view.show();
        QVERIFY(StoreFixture::waitFor([&] { return service.heldCount() == 1; }));
        view.hide();
        view.show();
        // Gives the event loop a turn while the old load is still held, so the return to the page
        // is handled before that load can end.
        QTest::qWait(20);
        // Lets the old load run on to the point where it notices it was given up. The page must
        // then fill from its second load, without an error left over from the first.
        service.release(FakeReply::envelope(JSON::object({{"appleIAP", true}})));
        QVERIFY(StoreFixture::waitFor([&] { return !iap.loading() && !view.productRows().isEmpty(); }));
        QCOMPARE(rowIDs(view), (QStringList{"plan.month", "plan.year"}));
        QCOMPARE(iap.error(), std::nullopt);
        // The given-up load stopped before the catalogue; the new one asked for it.
        QCOMPARE(service.requestsTo(QStringLiteral("order/iap/products")).size(), 1);
    }

    // A count of one is left out of the label, so one month reads "每月". Larger counts are written
    // with spaces, and months also take a measure word: 3 months give "每 3 个月", 2 weeks give "每 2
    // 周".
    void periodLabel_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("label");
        using U = SubscriptionPeriod::Unit;
        // The unit is stored as an int to fit the column type, and periodLabel() casts it back to
        // the enum.
        QTest::newRow("month") << int(U::month) << 1 << "每月";
        QTest::newRow("year") << int(U::year) << 1 << "每年";
        QTest::newRow("day") << int(U::day) << 1 << "每天";
        QTest::newRow("week") << int(U::week) << 1 << "每周";
        QTest::newRow("three months") << int(U::month) << 3 << "每 3 个月";
        QTest::newRow("two weeks") << int(U::week) << 2 << "每 2 周";
    }

    void periodLabel()
    {
        QFETCH(int, unit);
        QFETCH(int, value);
        QFETCH(QString, label);
        QCOMPARE(PurchaseTexts::periodLabel(SubscriptionPeriod{SubscriptionPeriod::Unit(unit), value}), label);
    }

    // Load, buy by clicking, and load again, against the service and the scripted platform.
    void loadBuyReload()
    {
        StoreFixture fixture(QStringLiteral("T"));
        prepare(fixture);
        // Added before the page loads, so the year plan counts as held from the first load on and
        // its row shows as subscribed without a purchase in this case.
        fixture.platform().addTransaction(
            PlatformTransaction{0, QStringLiteral("plan.year"), QStringLiteral("jws"), true, true, std::nullopt});
        // Buying asks this path for an account token first. The token is a fresh UUID in the form
        // without braces.
        fixture.service().on("POST", QStringLiteral("order/iap/prepare"),
                             FakeReply::envelope(JSON::object({{"appAccountToken", QUuid::createUuid().toString(
                                                                                       QUuid::WithoutBraces)}})));
        fixture.service().on("POST", verify,
                             FakeReply::envelope(JSON::object({{"status", "credited"}, {"points", 600}})));
        TestPageContext context(&fixture.store());
        PurchaseView view(context, QString());
        view.show();
        IAPStore &iap = *fixture.store().iap();
        // The second condition matters as well: a store that is merely idle also reports that it
        // is not loading, and the rows read below must exist.
        QVERIFY(StoreFixture::waitFor([&] { return !iap.loading() && !view.productRows().isEmpty(); }));

        // The plans the platform sells, in catalogue order; the year plan is already held.
        QCOMPARE(rowIDs(view), (QStringList{"plan.month", "plan.year"}));
        ProductRow *month = view.productRows().at(0);
        ProductRow *year = view.productRows().at(1);
        QVERIFY(year->subscribed());
        // A held plan hides its buy button instead of disabling it, so the button's enabled state
        // says nothing about a subscribed row.
        QVERIFY(!year->buyButton()->isVisibleTo(year));
        QVERIFY(month->buyButton()->isEnabled());
        QCOMPARE(month->buyButton()->text(), QStringLiteral("购买 ¥30.00"));
        QCOMPARE(month->findChild<QLabel *>(QStringLiteral("productPrice"))->text(), QStringLiteral("¥30.00"));
        QCOMPARE(view.findChild<QLabel *>(QStringLiteral("purchaseWorkspace"))->text(),
                 QStringLiteral("购买后权益与积分发放到工作空间：创作工作室"));
        QVERIFY(!visibleIn(view.findChild<EmptyState *>(QStringLiteral("noPlans")), &view));

        // There is no wait between the click and the checks that follow, so the busy state must be
        // set by the click itself, before the service has answered.
        QTest::mouseClick(month->buyButton(), Qt::LeftButton);
        // The row being bought shows a spinner before "正在购买…", in place of its title.
        const auto *spinner = month->buyButton()->findChild<QProgressBar *>(QStringLiteral("busySpinner"));
        const auto *buying = month->buyButton()->findChild<QLabel *>(QStringLiteral("busyText"));
        QVERIFY(spinner && buying);
        QVERIFY(visibleIn(spinner, &view));
        QVERIFY(visibleIn(buying, &view));
        // Layouts normally place their children in a later event. Activating this one now gives
        // the spinner and the text their final positions before they are compared.
        month->buyButton()->layout()->activate();
        QCOMPARE(buying->text(), QStringLiteral("正在购买…"));
        // Both positions are mapped to the page so that they share one origin. A spinner at x = 20
        // with a width of 16 ends at 36, so the text must start at 36 or further right.
        QVERIFY(spinner->mapTo(&view, QPoint()).x() + spinner->width() <= buying->mapTo(&view, QPoint()).x());
        // The button's own text is empty while the child label shows the words, so a screen reader
        // depends on the accessible name, which joins the product and the state.
        QCOMPARE(month->buyButton()->text(), QString());
        QCOMPARE(month->buyButton()->accessibleName(), QStringLiteral("月度会员 正在购买…"));
        QVERIFY(!month->buyButton()->isEnabled());
        QVERIFY(visibleIn(view.findChild<QProgressBar *>(QStringLiteral("purchaseBusy")), &view));
        QVERIFY(StoreFixture::waitFor([&] { return !iap.purchasing(); }));
        // The 600 in the notice is the "points" value of the verify answer scripted above, not a
        // number taken from the catalogue.
        QCOMPARE(view.findChild<QLabel *>(QStringLiteral("purchaseNotice"))->text(),
                 QStringLiteral("购买成功，600 积分已到账"));
        QVERIFY(!visibleIn(view.findChild<QProgressBar *>(QStringLiteral("purchaseBusy")), &view));
        QVERIFY(!visibleIn(spinner, &view));
        QCOMPARE(month->buyButton()->text(), QStringLiteral("购买 ¥30.00"));
        QCOMPARE(fixture.service().requestsTo(verify).last().json().text(u"source"), QStringLiteral("purchase"));

        // Rows stay the same widgets across a reload.
        runSync(iap.load());
        // Compares pointers, not content: rows rebuilt on reload would fail here even if they
        // looked the same, and the month and year pointers held above would dangle.
        QCOMPARE(view.productRows().at(0), month);
        QCOMPARE(view.productRows().at(1), year);
    }

    // The plan tab speaks of a store account, and links to its subscription page, only where
    // the system has a store; elsewhere no line of it names one.
    void storeWordsFollowThePlatform()
    {
        StoreFixture fixture(QStringLiteral("T"));
        prepare(fixture);
        fixture.platform().addTransaction(
            PlatformTransaction{0, QStringLiteral("plan.year"), QStringLiteral("jws"), true, true, std::nullopt});
        TestPageContext context(&fixture.store());
        PurchaseView view(context, QString());
        view.show();
        IAPStore &iap = *fixture.store().iap();
        QVERIFY(StoreFixture::waitFor([&] { return !iap.loading() && view.productRows().size() == 2; }));
        QVERIFY(view.productRows().at(1)->subscribed());

        const bool store = PlatformWords::hasPlatformStore();
        QCOMPARE(view.findChild<QLabel *>(QStringLiteral("subscriptionTerms"))->text(),
                 PlatformWords::subscriptionTerms());
        // Where the system has no store the button is not created at all, so findChild() returns
        // null; a button that is merely hidden would fail this check.
        QCOMPARE(view.findChild<QAbstractButton *>(QStringLiteral("manageSubscriptions")) != nullptr, store);
        // Collects text from hidden widgets too, so a store word waiting in a line that is not
        // shown at the moment is still caught.
        QStringList shown;
        for (const QLabel *label : view.findChildren<QLabel *>())
            shown << label->text();
        for (const QAbstractButton *button : view.findChildren<QAbstractButton *>())
            shown << button->text();
        for (const CapsuleLabel *capsule : view.findChildren<CapsuleLabel *>())
            shown << capsule->text();
        const QString all = shown.join(u'\n');
        QVERIFY(all.contains(PlatformWords::subscribedNote()));
        if (!store) {
            // The word is passed as the failure message, so a failing run names the one that
            // slipped in.
            for (const char *word : {"Apple", "App Store", "应用商店", "账户", "系统设置", "管理订阅"})
                QVERIFY2(!all.contains(QString::fromUtf8(word)), word);
        }
    }

    // Without a store on the device nothing can be renewed or restored: the plan tab says why
    // nothing is sold and keeps the links, with no subscription terms and no restore button.
    void withAndWithoutPlatformStore_data()
    {
        QTest::addColumn<bool>("platformStore");
        QTest::newRow("store") << true;
        QTest::newRow("no store") << false;
    }

    void withAndWithoutPlatformStore()
    {
        QFETCH(bool, platformStore);
        StoreFixture fixture(QStringLiteral("T"));
        prepare(fixture, true, platformStore);
        TestPageContext context(&fixture.store());
        PurchaseView view(context, QStringLiteral("plan"));
        view.show();
        IAPStore &iap = *fixture.store().iap();
        QVERIFY(StoreFixture::waitFor([&] { return !iap.loading(); }));

        QCOMPARE(view.productRows().size(), platformStore ? 2 : 0);
        auto *error = view.findChild<QLabel *>(QStringLiteral("purchaseError"));
        QCOMPARE(error->isVisibleTo(&view), !platformStore);
        // Compares only the ending, because the page may put its own words before the platform's
        // reason.
        if (!platformStore)
            QVERIFY2(error->text().endsWith(LocalPlatformStore::notAvailableText()), qPrintable(error->text()));
        QCOMPARE(visibleIn(view.findChild<QWidget *>(QStringLiteral("restorePurchases")), &view), platformStore);
        QCOMPARE(visibleIn(view.findChild<QWidget *>(QStringLiteral("subscriptionTerms")), &view), platformStore);
        // Depends on whether a terms address exists, not on the platform store, so the link is
        // expected to stay on a device without one.
        QCOMPARE(visibleIn(view.findChild<QWidget *>(QStringLiteral("termsLink")), &view), IAP::termsURL().has_value());
        // Unlike storeWordsFollowThePlatform(), this gathers visible text only: the terms and the
        // restore button may exist as hidden widgets and must not count.
        QStringList shown;
        for (const QLabel *label : view.findChildren<QLabel *>()) {
            if (label->isVisibleTo(&view))
                shown << label->text();
        }
        for (const QAbstractButton *button : view.findChildren<QAbstractButton *>()) {
            if (button->isVisibleTo(&view))
                shown << button->text();
        }
        const QString all = shown.join(u'\n');
        // The equality tests both directions: with a store each word has to appear, without one
        // none of them may.
        for (const char *word : {"自动续期", "自动续费", "自动续订", "恢复购买"})
            QVERIFY2(all.contains(QString::fromUtf8(word)) == platformStore, word);
    }

    // Without a workspace the catalogue still loads and is shown, but there is nowhere to deliver
    // a purchase, so the buy buttons are disabled. Restoring stays possible.
    void withoutWorkspace()
    {
        StoreFixture fixture(QStringLiteral("T"));
        prepare(fixture, false);
        TestPageContext context(&fixture.store());
        PurchaseView view(context, QStringLiteral("plan"));
        view.show();
        QVERIFY(StoreFixture::waitFor([&] { return !view.productRows().isEmpty() && !fixture.store().iap()->loading(); }));
        for (const ProductRow *row : view.productRows())
            QVERIFY(!row->buyButton()->isEnabled());
        auto *restore = view.findChild<QPushButton *>(QStringLiteral("restorePurchases"));
        QVERIFY(restore->isEnabled());
        auto *choose = view.findChild<QPushButton *>(QStringLiteral("chooseWorkspace"));
        QVERIFY(visibleIn(choose, &view));
        QTest::mouseClick(choose, Qt::LeftButton);
        // The click asks for the team chooser through the store's flag; the case then makes the
        // choice itself with selectTeam().
        QVERIFY(fixture.store().showTeams());

        // Choosing one loads again for it.
        fixture.service().clearRequests();
        fixture.store().selectTeam(JSON::object({{"id", "t2"}, {"name", "乙"}}));
        QVERIFY(StoreFixture::waitFor([&] {
            return !fixture.service().requestsTo(QStringLiteral("order/iap/products")).isEmpty();
        }));
        // first() needs at least one row each time the condition is polled, so this also relies on
        // the page keeping its rows while it reloads.
        QVERIFY(StoreFixture::waitFor([&] { return view.productRows().first()->buyButton()->isEnabled(); }));
    }

    // The two outcomes must stay distinct: a catalogue with a point pack but no plan shows the
    // empty state and no error, while a failed load shows the error and not the empty state. A
    // blank error column means none is expected.
    void emptyAndFailed_data()
    {
        QTest::addColumn<FakeReply>("catalogue");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("error");
        QTest::newRow("no plans, only points")
            << FakeReply::envelope(JSON::object({{"list", JSON::array({row("points.600", "points", "积分")})}})) << true
            << "";
        QTest::newRow("failed load") << FakeReply::httpStatus(500) << false
                                     << "商品列表加载失败：请求失败（HTTP 500）";
    }

    void emptyAndFailed()
    {
        QFETCH(FakeReply, catalogue);
        QFETCH(bool, empty);
        QFETCH(QString, error);
        StoreFixture fixture(QStringLiteral("T"));
        prepare(fixture);
        // Scripted after prepare() so that it replaces the full catalogue set there; the other way
        // round the case would load the normal plans.
        fixture.service().on("GET", QStringLiteral("order/iap/products"), catalogue);
        TestPageContext context(&fixture.store());
        PurchaseView view(context, QString());
        view.show();
        QVERIFY(StoreFixture::waitFor([&] { return !fixture.store().iap()->loading(); }));
        QVERIFY(view.productRows().isEmpty());
        QCOMPARE(visibleIn(view.findChild<EmptyState *>(QStringLiteral("noPlans")), &view), empty);
        QCOMPARE(view.findChild<QLabel *>(QStringLiteral("purchaseError"))->isVisibleTo(&view), !error.isEmpty());
        if (!error.isEmpty())
            QCOMPARE(view.findChild<QLabel *>(QStringLiteral("purchaseError"))->text(), error);
        // The points tab lists no catalogue item.
        view.setTab(QStringLiteral("points"));
        QVERIFY(view.productRows().isEmpty());
    }

    // Unconfirmed purchases show in transaction order; the window becoming active asks again
    // once, and only when there is something to confirm.
    void pendingCardsAndActivation()
    {
        StoreFixture fixture(QStringLiteral("T"));
        prepare(fixture);
        LocalPlatformStore &platform = fixture.platform();
        // The service keeps answering "pending", so a verify request never settles a purchase and
        // the cards stay for the whole case.
        fixture.service().on("POST", verify,
                             FakeReply::envelope(JSON::object({{"status", "pending"}, {"message", "银行处理中"}})));
        TestPageContext context(&fixture.store());
        PurchaseView view(context, QString());
        view.show();
        IAPStore &iap = *fixture.store().iap();
        QVERIFY(StoreFixture::waitFor([&] { return !iap.loading(); }));
        // Going inactive first makes the next step a real change to active. Nothing is unconfirmed
        // yet, so no verify request may follow within the wait.
        context.activity().setOverride(AppActivity::State::inactive);
        context.activity().setOverride(AppActivity::State::active);
        QTest::qWait(50);
        QVERIFY(fixture.service().requestsTo(verify).isEmpty());

        // Added as 9 and then 3 but expected as 3 and then 9, which shows that the cards are
        // sorted by transaction and not by arrival.
        platform.addTransaction(PlatformTransaction{9, QStringLiteral("plan.year"), QStringLiteral("a"), true, true, {}});
        platform.addTransaction(PlatformTransaction{3, QStringLiteral("plan.gone"), QStringLiteral("b"), true, true, {}});
        runSync(iap.retryUnfinished());
        const QList<PendingCard *> cards = view.pendingCards();
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards.at(0)->objectName(), QStringLiteral("pending_3"));
        // "plan.gone" has a catalogue name but no platform product, so its card falls back to the
        // product ID. "plan.year" has both and shows its name.
        QCOMPARE(cards.at(0)->findChild<QLabel *>(QStringLiteral("pendingProduct"))->text(), QStringLiteral("plan.gone"));
        QCOMPARE(cards.at(1)->findChild<QLabel *>(QStringLiteral("pendingProduct"))->text(), QStringLiteral("年度会员"));
        QCOMPARE(cards.at(1)->findChild<QLabel *>(QStringLiteral("pendingMessage"))->text(), QStringLiteral("银行处理中"));

        // Starts the count at zero: two unconfirmed purchases give exactly two requests for one
        // activation. The extra wait below leaves time for an unwanted second round to show up.
        fixture.service().clearRequests();
        context.activity().setOverride(AppActivity::State::inactive);
        context.activity().setOverride(AppActivity::State::active);
        QVERIFY(StoreFixture::waitFor([&] { return fixture.service().requestsTo(verify).size() == 2; }));
        QTest::qWait(50);
        QCOMPARE(fixture.service().requestsTo(verify).size(), 2);
        QCOMPARE(view.pendingCards(), cards); // the same cards, updated in place

        QTest::mouseClick(cards.at(0)->retryButton(), Qt::LeftButton);
        // Retrying from one card asks about both purchases, so the count goes from 2 to 4 and not
        // to 3.
        QVERIFY(StoreFixture::waitFor([&] { return fixture.service().requestsTo(verify).size() == 4; }));
    }

    void pointsCardOpensTheWebApplication()
    {
        StoreFixture fixture(QStringLiteral("T"));
        prepare(fixture);
        TestPageContext context(&fixture.store());
        PurchaseView view(context, QStringLiteral("points"));
        view.show();
        QTest::mouseClick(view.findChild<QPushButton *>(QStringLiteral("openPointsStore")), Qt::LeftButton);
        // The test context records addresses in place of opening them. Comparing the whole list
        // also proves that one click opens the page just once.
        QCOMPARE(context.openedURLs, QList<QUrl>{Links::pointsStore()});
        QCOMPARE(view.findChild<QLabel *>(QStringLiteral("pointsStoreAddress"))->text(), Links::pointsStore().toString());
    }

    // Saves pictures for both appearances into the output directory, for example
    // purchase-plan-dark.png. It checks that the states are reached and the files written, not
    // what the pixels show.
    void screenshots()
    {
        Theme theme(nullptr);
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            theme.apply(appearance);
            // A new store for each appearance, so the purchases left pending in the light pass do
            // not turn up in the dark one.
            StoreFixture fixture(QStringLiteral("T"));
            prepare(fixture);
            fixture.platform().addTransaction(
                PlatformTransaction{0, QStringLiteral("plan.year"), QStringLiteral("jws"), true, true, std::nullopt});
            // The load runs with verify answering "credited". The answer is switched to "pending"
            // only afterwards, so that transaction 77, sent as an update, is the one left waiting
            // in the picture.
            fixture.service().on("POST", verify,
                                 FakeReply::envelope(JSON::object({{"status", "credited"}})));
            fixture.platform().addTransaction(
                PlatformTransaction{41, QStringLiteral("plan.month"), QStringLiteral("p"), true, true, {}}, false);
            TestPageContext context(&fixture.store());
            PurchaseView view(context, QString());
            view.resize(720, 1180);
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            IAPStore &iap = *fixture.store().iap();
            QVERIFY(StoreFixture::waitFor([&] { return !iap.loading(); }));
            // One purchase still waits for the service.
            fixture.service().on("POST", verify,
                                 FakeReply::envelope(JSON::object({{"status", "pending"}})));
            fixture.platform().sendUpdate(
                PlatformTransaction{77, QStringLiteral("plan.month"), QStringLiteral("q"), true, true, {}});
            QVERIFY(StoreFixture::waitFor([&] { return !iap.pending().isEmpty(); }));
            // Gives pending layout and paint events time to run, so the picture shows the page
            // with its new card in place.
            QTest::qWait(30);
            const QString name = appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
            QVERIFY(view.grab().save(TestEnvironment::outputDir() + QStringLiteral("/purchase-plan-%1.png").arg(name)));
            view.setTab(QStringLiteral("points"));
            QTest::qWait(30);
            QVERIFY(view.grab().save(TestEnvironment::outputDir() + QStringLiteral("/purchase-points-%1.png").arg(name)));
            // A row whose purchase runs: the spinner and "正在购买…" on the disabled button.
            ProductRow buying;
            IAP::Item item;
            item.productID = QStringLiteral("plan.month");
            item.name = QStringLiteral("月度会员");
            buying.display(item, product("plan.month", "月度会员", "¥30.00", SubscriptionPeriod{SubscriptionPeriod::Unit::month, 1}),
                           false, true, false);
            // The row is given a fixed width and takes its height from its own size hint, which is
            // read after display() has set the content.
            buying.resize(680, buying.sizeHint().height());
            buying.show();
            QVERIFY(QTest::qWaitForWindowExposed(&buying));
            QTest::qWait(30);
            QVERIFY(buying.grab().save(TestEnvironment::outputDir() + QStringLiteral("/purchase-buying-%1.png").arg(name)));
            // A device without a store to buy in.
            StoreFixture bare(QStringLiteral("T"));
            // The third argument leaves out the platform products. This second fixture lives
            // beside the first, so the page without a store has its own store and service.
            prepare(bare, true, false);
            TestPageContext bareContext(&bare.store());
            PurchaseView unavailable(bareContext, QString());
            unavailable.resize(720, 640);
            unavailable.show();
            QVERIFY(QTest::qWaitForWindowExposed(&unavailable));
            QVERIFY(StoreFixture::waitFor([&] { return !bare.store().iap()->loading(); }));
            QTest::qWait(30);
            QVERIFY(unavailable.grab().save(TestEnvironment::outputDir()
                                            + QStringLiteral("/purchase-plan-nostore-%1.png").arg(name)));
        }
    }
};

// Widgets need a QApplication; a QCoreApplication would abort as soon as the first one is created.
MIRAVEL_TEST_MAIN(TestPurchaseView, QApplication)
#include "tst_PurchaseView.moc"

/*
 * Runs the whole application against canned service replies, signs it in with a stored token and
 * waits for its data to load. It then opens four sheets by different routes: two from the
 * composer, one from the asset page and one through a flag on the store. Guarded pointers to the
 * main window and the sheets are taken while they exist, because after the 401 a cleared pointer
 * is the proof of deletion.
 */
#include "support/StoreFixture.h"
#include "support/AppTestMain.h"
#include "support/TestEnvironment.h"

#include "core/APIError.h"
#include "store/InspirationStore.h"
#include "ui/inspiration/AgentOptionsSheet.h"
#include "ui/inspiration/AssetCenterView.h"
#include "ui/inspiration/AssetDetailSheet.h"
#include "ui/inspiration/InspirationComposer.h"
#include "ui/inspiration/InspirationView.h"
#include "ui/kit/sheets/SheetDialog.h"
#include "ui/production/GenerationSheet.h"
#include "ui/shell/LoginView.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MiravelApp.h"
#include "ui/shell/RootView.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

// The application with the two areas whose sheets are opened here.
MiravelApp::Options options()
{
    MiravelApp::Options options;
    options.revealDownloads = [] {};
    options.pages.addRoot(AppTab::inspiration, [](PageContext &context, QWidget *parent) -> QWidget * {
        return new InspirationView(context, parent);
    });
    options.pages.addRoot(AppTab::assets, [](PageContext &context, QWidget *parent) -> QWidget * {
        return new AssetCenterView(context, parent);
    });
    return options;
}

// Searches the application's top-level windows instead of asking the pages, so a sheet whose page
// is already gone is still found.
QList<QWidget *> visibleSheets()
{
    QList<QWidget *> found;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && qobject_cast<SheetDialog *>(window))
            found.append(window);
    }
    return found;
}

} // namespace

class SheetsAfterSignOutTest final : public QObject {
    Q_OBJECT

private slots:
    // An expired session deletes the main window and its pages; every sheet a page opened goes
    // with them instead of staying over the sign-in screen with the previous account's data.
    void sheetsGoWithTheSession()
    {
        StoreFixture fixture(QStringLiteral("tok"));
        fixture.answerWorkspaceLoads();
        fixture.service().on("GET", QStringLiteral("auth/profile"), FakeReply::envelope(JSON::object()));
        fixture.service().on("GET", QStringLiteral("team/list"),
                             FakeReply::envelope(JSON::object({{"list", JSON::array({JSON::object({{"id", 7}})})}})));
        // Declared after the fixture, so it is destroyed first, while the fixture it was built
        // from still exists.
        MiravelApp app(fixture.dependencies(), options());
        QSignalSpy shown(&app, &MiravelApp::shown);
        app.start();
        // The signal may already have fired inside start(); waiting for another one would then
        // time out.
        QVERIFY(shown.count() == 1 || shown.wait(5000));
        AppStore *store = app.store();
        QVERIFY(QTest::qWaitFor([&] {
            return !store->bootstrapping() && store->team() && !store->inspiration()->loading();
        }));
        QPointer<QWidget> main = qobject_cast<MainWindow *>(app.rootView()->screen());
        QVERIFY(main);

        InspirationComposer *composer = main->findChild<InspirationView *>()->composer();
        composer->optionsButton()->click();
        QPointer<QDialog> options = composer->optionsSheet();
        composer->setMode(QStringLiteral("image"));
        composer->editor()->setPlainText(QStringLiteral("一只猫"));
        composer->submit();
        QPointer<QDialog> generation = composer->generationSheet();
        auto *assets = main->findChild<AssetCenterView *>();
        assets->open(JSON::object({{"id", "a1"}, {"type", "image"}, {"url", "https://cdn.example/a1.png"}}));
        QPointer<QDialog> detail = assets->detailSheet();
        // This sheet is opened by store state rather than a click, and the window may react later,
        // hence the polling.
        store->setShowTeams(true);
        QVERIFY(QTest::qWaitFor([&] { return static_cast<MainWindow *>(main.data())->teamsSheet() != nullptr; }));
        QPointer<QDialog> teams = static_cast<MainWindow *>(main.data())->teamsSheet();
        // A pointer that was null from the start would pass the checks after sign-out without
        // anything having been deleted.
        QVERIFY(options);
        QVERIFY(generation);
        QVERIFY(detail);
        QVERIFY(teams);
        QVERIFY(QTest::qWaitFor([&] { return visibleSheets().size() == 4; }));

        store->handle(std::make_exception_ptr(APIError(401, QStringLiteral("登录已过期"))));
        // Deletion may follow after handle() returns, so it is polled for. The sheets get no wait
        // of their own: they must be gone by the time the window is.
        QVERIFY(QTest::qWaitFor([&] { return !main; }));
        QVERIFY(qobject_cast<LoginView *>(app.rootView()->screen()));
        QVERIFY(!options);
        QVERIFY(!generation);
        QVERIFY(!detail);
        QVERIFY(!teams);
        // Also catches a visible sheet that none of the four pointers tracks.
        QVERIFY(visibleSheets().isEmpty());
    }
};

MIRAVEL_APP_TEST_MAIN(SheetsAfterSignOutTest)
#include "tst_SheetsAfterSignOut.moc"

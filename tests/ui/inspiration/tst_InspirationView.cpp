/*
 * Runs the creation screen on an application store whose requests go to a fake service, from the
 * polling of turns to the composer, the cards, the sheets and two screenshots. CreationScreen sets
 * up the store, the page context and the shown view. A test typically puts a reply in place, acts
 * through the view or the inspiration store, waits until loading() or busy() turns false, then
 * checks what was sent and what is shown. A reply set with on() answers repeated requests, so
 * setting the same path again is how a test changes what the service knows.
 */
#include "../production/ProductionFixtures.h"

#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"
#include "support/TestPageContext.h"

#include "core/rules/Inspiration.h"
#include "store/AppStore.h"
#include "store/InspirationStore.h"
#include "ui/inspiration/AgentTurnCard.h"
#include "ui/inspiration/InspirationComposer.h"
#include "ui/inspiration/InspirationRecordCard.h"
#include "ui/inspiration/InspirationHistorySheet.h"
#include "ui/inspiration/InspirationView.h"
#include "ui/kit/controls/Thumbnail.h"
#include "ui/kit/page/PullToRefresh.h"
#include "ui/kit/media/MediaPicker.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/theme/Theme.h"
#include "ui/production/GenerationForm.h"
#include "ui/production/GenerationSheet.h"
#include "ui/shell/NavigationStackView.h"

#include <QApplication>
#include <QLabel>
#include "ui/kit/controls/ChipTabs.h"
#include <QBuffer>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace std::chrono_literals;
using namespace ProductionFixtures;

namespace {

// The turns of "c1", the conversation that CreationScreen::open() opens. polls() counts the
// requests to this path, so the load made by the opening is among them.
const QString turnsPath = QStringLiteral("workspace/open-gen/conversations/c1/turns");

// Leaves the theme without a system preference, so the pictures depend on the appearance the test
// applies and not on the machine it runs on.
class NoPreference final : public ColorSchemeDetector {
public:
    std::optional<bool> prefersDark() const override { return std::nullopt; }
};

// The page has neither nextCursor nor hasMore. Tests about older turns build their reply
// themselves.
FakeReply turnsPage(const QList<JSON> &turns)
{
    return FakeReply::envelope(JSON::object({{"list", JSON::list(turns)}}));
}

// The id doubles as the seconds of createdAt, so turns with two-digit ids below 60 follow each
// other in time: "20" gives 09:00:20. The record inside has its own id, "g20", while turnCard() is
// asked for the turn's id, "20".
JSON recordTurn(const QString &id, const QString &status, const QString &image = {})
{
    JSON record = JSON::object({{"id", "g" + id}, {"type", "image"}, {"status", status}, {"prompt", "雨夜街角的霓虹"},
                                {"modelSnapshot", JSON::object({{"name", "即梦 3.0"}})}});
    // Without an address the record has no images key at all, as for a creation that is still
    // running.
    if (!image.isEmpty())
        record.set(QStringLiteral("images"), JSON::array({image}));
    return JSON::object({{"id", id}, {"kind", "generation"}, {"createdAt", "2024-01-01T09:00:" + id + "Z"}, {"record", record}});
}

// Carries the run's id and nothing else of it. A test that needs the run's content must also
// answer the agent-runs path. The time is an hour after those of recordTurn, so this turn is the
// newer one beside them.
JSON agentTurn(const JSON &run)
{
    return JSON::object({{"id", "t9"}, {"kind", "agent"}, {"createdAt", "2024-01-01T10:00:00Z"},
                         {"run", JSON::object({{"id", run.id()}})}});
}

// The status and the action type belong together: with both, the composer switches from starting a
// creation to answering the question.
JSON questionRun()
{
    return JSON::object({{"id", "r1"}, {"status", "waiting_user"}, {"prompt", "拍一段雨夜重逢"},
                         {"pendingAction", JSON::object({{"type", "user_question"}, {"payload", JSON::object({{"question", "主角几岁？"}})}})}});
}

// A signed-in store on workspace "t1" and the shown creation screen, polling every 30 ms.
struct CreationScreen {
    // The order of these members matters. The page context points at the store and the view is
    // built from the context; destruction runs backwards, so the view goes first and the store
    // last.
    StoreFixture fixture{QStringLiteral("tok")};
    TestPageContext pages{&fixture.store()};
    std::unique_ptr<InspirationView> view;

    explicit CreationScreen(bool workspace = true)
    {
        // Passing false leaves the store without a workspace, the state in which the screen must
        // ask the service for nothing.
        if (workspace) {
            selectWorkspace(fixture);
            // The workspace's own load ends before the view exists, so a test starts from a
            // settled store and its later waits on loading() are about its own requests.
            QVERIFY2(StoreFixture::waitFor([&] { return !state().loading(); }), "workspace load");
        }
        view = std::make_unique<InspirationView>(pages.context(), nullptr, 30ms);
        view->resize(900, 800);
        view->show();
    }
    InspirationStore &state() const { return *const_cast<StoreFixture &>(fixture).store().inspiration(); }
    FakeService &service() { return fixture.service(); }
    InspirationComposer &composer() const { return *view->composer(); }
    int polls() { return int(service().requestsTo(turnsPath).size()); }
    // A failed QVERIFY leaves this function alone: the test that called it carries on, with the
    // failure already recorded.
    void open(const QList<JSON> &turns)
    {
        // The reply has to be in place first, because opening the conversation loads its turns.
        service().on("GET", turnsPath, turnsPage(turns));
        state().open(QStringLiteral("c1"));
        // The id is checked as well, since "not loading" also describes a store that has no
        // conversation open.
        QVERIFY(StoreFixture::waitFor([&] { return !state().loading() && state().conversationID() == u"c1"; }));
    }
};

} // namespace

class InspirationViewTest final : public QObject {
    Q_OBJECT

private slots:
    void pollingFollowsActivityAndKey()
    {
        CreationScreen screen;
        screen.open({recordTurn("1", "processing")});
        // Opening polls at once (after the opening's own load), then keeps polling while running.
        QVERIFY(StoreFixture::waitFor([&] { return screen.polls() >= 3; }));
        // The key ends with the conversation and a flag that follows the application's activity:
        // "true" here, "false" once the override below makes it inactive.
        QVERIFY(screen.view->pollingKey().endsWith(u"|c1|true"));

        // Hidden behind another area it stops; shown again, it polls at once.
        screen.view->hide();
        // A poll may be under way when the view is hidden, so the count is taken after a pause.
        // The 150 ms that follow span five intervals of 30 ms, so polling that went on would raise
        // the count.
        QTest::qWait(60);
        const int whileHidden = screen.polls();
        QTest::qWait(150);
        QCOMPARE(screen.polls(), whileHidden);
        screen.view->show();
        QVERIFY(StoreFixture::waitFor([&] { return screen.polls() > whileHidden; }));

        // The view stays visible here. Only the application turns inactive, which must be enough
        // to stop the polls.
        screen.pages.activity().setOverride(AppActivity::State::inactive);
        QTest::qWait(60);
        const int whileInactive = screen.polls();
        QTest::qWait(150);
        QCOMPARE(screen.polls(), whileInactive);
        QVERIFY(screen.view->pollingKey().endsWith(u"|false"));

        // Nothing runs any more: one poll on becoming active, then none.
        screen.service().on("GET", turnsPath, turnsPage({recordTurn("1", "completed")}));
        // The reply was changed while nothing polled, so the first poll after this is the one that
        // learns of "completed" and thereby ends the polling.
        screen.pages.activity().setOverride(AppActivity::State::active);
        QVERIFY(StoreFixture::waitFor([&] { return screen.polls() == whileInactive + 1; }));
        // The service counts a request before the store has handled its reply, so the end of the
        // activity is waited for separately before the count is called final.
        QVERIFY(StoreFixture::waitFor([&] { return !screen.state().active(); }));
        QTest::qWait(150);
        QCOMPARE(screen.polls(), whileInactive + 1);
    }

    void noPollingWithoutWorkspace()
    {
        CreationScreen screen(false);
        // Four intervals of 30 ms. The check is on all requests, not just those for turns.
        QTest::qWait(120);
        QCOMPARE(screen.service().requests().size(), 0);
        QVERIFY(screen.view->noWorkspace()->isVisible());
        QVERIFY(!screen.view->welcome()->isVisible());
        QVERIFY(!screen.composer().canSubmit());
    }

    void blocks_data()
    {
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("uncertain");
        QTest::addColumn<bool>("older");
        QTest::newRow("error only") << true << false << false;
        QTest::newRow("uncertain and older") << false << true << true;
        QTest::newRow("all") << true << true << true;
    }
    void blocks()
    {
        QFETCH(bool, error);
        QFETCH(bool, uncertain);
        QFETCH(bool, older);
        CreationScreen screen;
        // With no conversation open the welcome shows. Further down it must be gone in each row,
        // also where the turns failed to load.
        QVERIFY(screen.view->welcome()->isVisible());
        if (uncertain) {
            // The flag is kept in the settings under the workspace's id. The store was bound to
            // "t1" before it was written, so the store is bound to nothing and back again to read
            // it.
            screen.fixture.settings().setValue(QStringLiteral("inspiration_uncertain:t1"), true);
            screen.state().bind(QString());
            screen.state().bind(QStringLiteral("t1"));
            QVERIFY(StoreFixture::waitFor([&] { return !screen.state().loading(); }));
        }
        FakeReply page = FakeReply::envelope(
            JSON::object({{"list", JSON::list({recordTurn("1", "completed")})}, {"nextCursor", older ? "x" : ""}, {"hasMore", older}}));
        // In the error rows the opening itself fails, which is enough for the error card when no
        // older page is wanted.
        screen.service().on("GET", turnsPath, error ? FakeReply::envelope(JSON(), 500, QStringLiteral("读取失败")) : page);
        screen.state().open(QStringLiteral("c1"));
        QVERIFY(StoreFixture::waitFor([&] { return !screen.state().loading(); }));
        // One reply cannot give both an error and an older page. So a good refresh first brings
        // the turns with the cursor "x", then the request for the older page fails: the error
        // shows and the button stays, because the cursor is still there.
        if (error && older) {
            screen.service().on("GET", turnsPath, page);
            screen.state().refresh();
            QVERIFY(StoreFixture::waitFor([&] { return !screen.state().loading(); }));
            screen.service().on("GET", turnsPath, FakeReply::envelope(JSON(), 500, QStringLiteral("读取失败")));
            screen.state().more(true);
            QVERIFY(StoreFixture::waitFor([&] { return !screen.state().loading(); }));
        }
        QCOMPARE(screen.view->errorCard()->isVisible(), error);
        QCOMPARE(screen.view->uncertainCard()->isVisible(), uncertain);
        QCOMPARE(screen.view->olderButton()->isVisible(), older);
        QVERIFY(!screen.view->welcome()->isVisible());
        // No row types a prompt, so nothing can be submitted whichever cards are shown.
        QCOMPARE(screen.composer().canSubmit(), false);
    }

    // The first of two conversations with the same id wins, and the numeric id 2 matches the text
    // "2". A conversation found without a title gives an empty text; the default "灵感创作" is for an
    // id that is not in the list or is empty.
    void title_data()
    {
        QTest::addColumn<JSON>("conversations");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        const JSON list = JSON::array({JSON::object({{"id", "c1"}, {"title", "雨夜"}}), JSON::object({{"id", 2}}),
                                       JSON::object({{"id", "c1"}, {"title", "重复"}})});
        QTest::newRow("match") << list << "c1" << "雨夜";
        QTest::newRow("numeric id without title") << list << "2" << "";
        QTest::newRow("no match") << list << "c3" << "灵感创作";
        QTest::newRow("new conversation") << list << "" << "灵感创作";
    }
    void title()
    {
        QFETCH(JSON, conversations);
        QFETCH(QString, id);
        QTEST(InspirationView::title(conversations.arrayValue(), id), "title");
    }

    // The area's title reads and sits as the other areas' titles do in their navigation header.
    void titleMatchesTheOtherAreas()
    {
        CreationScreen screen;
        auto *root = new QWidget;
        root->setWindowTitle(QStringLiteral("短剧创作"));
        NavigationStackView projects(root, [](const Route &, QWidget *parent) { return new QWidget(parent); });
        projects.resize(900, 800);
        projects.show();
        QVERIFY(QTest::qWaitForWindowExposed(&projects));
        QVERIFY(QTest::qWaitForWindowExposed(screen.view.get()));
        auto *theirs = projects.findChild<QLabel *>(QStringLiteral("navigationTitle"));
        auto *ours = screen.view->findChild<QLabel *>(QStringLiteral("inspirationTitle"));
        QVERIFY(theirs && ours);
        // A font sized in points reports -1 as its pixel size, and the reverse. Comparing both
        // sizes therefore catches a difference in the unit as well as in the number.
        QCOMPARE(ours->font().pixelSize(), theirs->font().pixelSize());
        QCOMPARE(ours->font().pointSizeF(), theirs->font().pointSizeF());
        QCOMPARE(ours->font().weight(), theirs->font().weight());
        // Each position is taken within its own top-level widget, so where the two windows lie on
        // the desktop plays no part.
        const QPoint their = theirs->mapTo(&projects, QPoint(0, 0));
        const QPoint our = ours->mapTo(screen.view.get(), QPoint(0, 0));
        QCOMPARE(our.x(), their.x());
        // The left edges must agree exactly, the vertical centres within 6 pixels. Centres allow
        // for labels of different heights: y 12 with height 20 and y 10 with height 24 both have
        // their centre at 22.
        QVERIFY2(qAbs(our.y() + ours->height() / 2 - (their.y() + theirs->height() / 2)) <= 6,
                 qPrintable(QStringLiteral("%1 vs %2").arg(our.y()).arg(their.y())));
    }

    // canSubmit() and the button answer different questions. A prompt with more than blanks makes
    // canSubmit() true, while in the image and video modes the button also waits for a model, and
    // the hint says so. The agent mode needs no models.
    void canSubmit_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<bool>("models");
        QTest::addColumn<bool>("can");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("hint");
        QTest::newRow("agent text") << "agent" << "一只猫" << false << true << true << "";
        QTest::newRow("only blanks") << "agent" << " \n\t " << true << false << false << "";
        QTest::newRow("image without models") << "image" << "一只猫" << false << true << false << "暂无可用模型，请刷新";
        QTest::newRow("image with models") << "image" << "一只猫" << true << true << true << "";
        QTest::newRow("video without models") << "video" << "x" << false << true << false << "暂无可用模型，请刷新";
    }
    void canSubmit()
    {
        QFETCH(QString, mode);
        QFETCH(QString, prompt);
        QFETCH(bool, models);
        CreationScreen screen;
        if (models) {
            screen.service().on("GET", QStringLiteral("models"),
                                FakeReply::envelope(JSON::object({{"list", JSON::array({JSON::object({{"id", "m1"}, {"name", "即梦"}})})}})));
            // The store has done its workspace load before the models reply was set, so it takes a
            // refresh to fetch them.
            screen.state().refresh();
            QVERIFY(StoreFixture::waitFor([&] { return !screen.state().loading(); }));
        }
        screen.composer().setMode(mode);
        screen.composer().editor()->setPlainText(prompt);
        QTEST(screen.composer().canSubmit(), "can");
        QTEST(screen.composer().submitButton()->isEnabled(), "enabled");
        QTEST(screen.composer().hint(), "hint");
        // The caption depends on the mode alone, not on whether there are models or a usable
        // prompt.
        QCOMPARE(screen.composer().submitTitle(), mode == u"agent" ? QStringLiteral("开始创作") : QStringLiteral("设置并生成"));
    }

    // The thumb with a skin tone is one visible character made of two code points and four UTF-16
    // units. With 3000 of them and 3000 plain characters the text has 6000 visible characters,
    // 9000 code points and 15000 units, so it is over the limit of 5000 by each way of counting.
    void pasteIsCappedAndAccepted()
    {
        CreationScreen screen;
        QString text;
        for (int index = 0; index < 6000; ++index)
            text += index % 2 ? QStringLiteral("字") : QStringLiteral("👍🏽");
        screen.composer().editor()->setFocus();
        screen.composer().editor()->insertPlainText(text);
        QCOMPARE(screen.composer().counterText(), QStringLiteral("5000/5000"));
        // A thumb and a plain character take five units, so 20 units are four whole pairs and the
        // comparison cuts no emoji in two.
        QVERIFY(screen.composer().prompt().startsWith(text.left(20)));
        // The payload must take the capped prompt unchanged. If its own limit counted differently
        // from the composer's, text that the composer let through would be cut or refused here.
        const JSON body = Inspiration::payload(QStringLiteral("agent"), JSON::object({{"prompt", screen.composer().prompt()}}), {});
        QCOMPARE(body.text(u"prompt"), screen.composer().prompt());
    }

    void agentSubmission()
    {
        CreationScreen screen;
        screen.service().on("POST", QStringLiteral("workspace/open-gen/agent-runs"),
                            FakeReply::envelope(JSON::object({{"id", "r1"}, {"conversationId", "c1"}, {"status", "queued"}})));
        // The run comes back with conversation "c1", so a reply for the turns of that conversation
        // is made ready before the submission.
        screen.service().on("GET", turnsPath, turnsPage({}));
        screen.composer().setAgentOptions(JSON::object({{"skillId", "s1"}, {"skillMode", "manual"}}));
        screen.composer().addReference(JSON::object({{"url", "https://cdn.example/a.png"}, {"mediaType", "image"}, {"name", "a"}}));
        screen.composer().editor()->setPlainText(QStringLiteral(" 写个故事 "));
        // Ctrl+Return in the editor submits, without the button.
        QTest::keyClick(screen.composer().editor(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(StoreFixture::waitFor([&] { return !screen.state().busy(); }));
        const auto sent = screen.service().requestsTo(QStringLiteral("workspace/open-gen/agent-runs"));
        QCOMPARE(sent.size(), 1);
        const JSON body = sent[0].json();
        // The blanks around the text are sent as typed: they matter for whether a prompt counts as
        // empty, not for what goes out.
        QCOMPARE(body.text(u"prompt"), QStringLiteral(" 写个故事 "));
        QCOMPARE(body.text(u"skillId"), QStringLiteral("s1"));
        QCOMPARE(body.rows(u"references").size(), 1);
        // An accepted run uses up the prompt and the references, but the agent options stay for
        // the next one.
        QCOMPARE(screen.composer().prompt(), QString());
        QCOMPARE(screen.composer().references().size(), 0);
        QCOMPARE(screen.composer().agentOptions().text(u"skillId"), QStringLiteral("s1"));
    }

    void answerSubmission()
    {
        CreationScreen screen;
        // Set before the opening, since the store can learn only from this path that the run waits
        // for an answer.
        screen.service().on("GET", QStringLiteral("workspace/open-gen/agent-runs/r1"), FakeReply::envelope(questionRun()));
        screen.open({agentTurn(questionRun())});
        // While a question is open the composer offers nothing but text: the mode and the options
        // are hidden and uploads are disabled.
        QVERIFY(screen.composer().answering());
        QVERIFY(!screen.composer().modePicker()->isVisible());
        QVERIFY(!screen.composer().optionsButton()->isVisible());
        QVERIFY(!screen.composer().uploadMenu()->isEnabled());
        QCOMPARE(screen.composer().placeholder(), QStringLiteral("补充你的想法…"));
        QCOMPARE(screen.composer().submitTitle(), QStringLiteral("发送补充"));
        // Added straight to the composer, past the disabled upload menu, to see what an answer
        // does to references that are already there.
        screen.composer().addReference(JSON::object({{"url", "u"}, {"mediaType", "image"}, {"name", "a"}}));
        screen.service().on("POST", QStringLiteral("workspace/open-gen/agent-runs/r1/answer"), FakeReply::envelope(JSON::object()));
        screen.composer().editor()->setPlainText(QStringLiteral("十八岁"));
        screen.composer().submitButton()->click();
        QVERIFY(StoreFixture::waitFor([&] { return !screen.state().busy(); }));
        const auto sent = screen.service().requestsTo(QStringLiteral("workspace/open-gen/agent-runs/r1/answer"));
        QCOMPARE(sent.size(), 1);
        // Looks for the words anywhere in the body, so the test does not tie down which field
        // carries them.
        QVERIFY(sent[0].json().jsonString().contains(QStringLiteral("十八岁")));
        QCOMPARE(screen.composer().prompt(), QString());
        // Unlike a new creation, an answer clears the text only. The reference is kept.
        QCOMPARE(screen.composer().references().size(), 1);
    }

    // In the image mode the submit button opens a form and sends nothing yet. Rejecting that form
    // must leave the prompt in the composer.
    void imageModeOpensTheGenerationForm()
    {
        CreationScreen screen;
        screen.service().on("GET", QStringLiteral("models"),
                            FakeReply::envelope(JSON::object({{"list", JSON::array({JSON::object({{"id", "m1"}, {"name", "即梦"}})})}})));
        screen.state().refresh();
        QVERIFY(StoreFixture::waitFor([&] { return !screen.state().loading(); }));
        screen.composer().setMode(QStringLiteral("image"));
        screen.composer().editor()->setPlainText(QStringLiteral("一只猫"));
        screen.composer().submitButton()->click();
        QVERIFY(screen.composer().generationSheet());
        QCOMPARE(screen.service().requestsTo(QStringLiteral("workspace/open-gen/generate")).size(), 0);
        GenerationForm *form = screen.composer().generationSheet()->form();
        QCOMPARE(form->uploadKind(MediaKind::video), QStringLiteral("open-gen"));
        QPointer<GenerationSheet> sheet = screen.composer().generationSheet();
        sheet->reject();
        // The QPointer turns null only when the sheet is really deleted, so a sheet that was
        // merely hidden would fail here.
        QVERIFY(StoreFixture::waitFor([&] { return !sheet; }));
        QCOMPARE(screen.composer().prompt(), QStringLiteral("一只猫"));
    }

    // The form's confirmation sends the creation in the composer's mode; accepted, the form
    // closes and the composer starts empty; refused, both keep what the user wrote.
    void generationFormSubmits_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << true;
        QTest::newRow("refused") << false;
    }
    void generationFormSubmits()
    {
        QFETCH(bool, accepted);
        CreationScreen screen;
        // The model accepts two reference images, so the one reference taken over from the
        // composer is within its limit.
        const JSON model = JSON::parse(R"({"id": "m1", "name": "即梦",
            "generationConfig": {"constraints": {"references": {"image": {"max": 2}}}}})");
        screen.service().on("GET", QStringLiteral("models"), FakeReply::envelope(JSON::object({{"list", JSON::array({model})}})));
        screen.state().refresh();
        QVERIFY(StoreFixture::waitFor([&] { return !screen.state().loading(); }));
        const QString generate = QStringLiteral("workspace/open-gen/generate");
        screen.service().on("POST", generate,
                            accepted ? FakeReply::envelope(JSON::object({{"conversationId", "c9"}, {"id", "g1"}, {"status", "pending"}}))
                                     : FakeReply::envelope(JSON(), 400, QStringLiteral("余额不足")));
        screen.composer().setMode(QStringLiteral("video"));
        screen.composer().addReference(JSON::object({{"url", "https://cdn.example.com/r.png"}, {"mediaType", "image"}, {"name", "r"}}));
        screen.composer().editor()->setPlainText(QStringLiteral("雨夜的街"));
        screen.composer().submitButton()->click();
        QPointer<GenerationSheet> sheet = screen.composer().generationSheet();
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        sheet->findChild<QPushButton *>(QStringLiteral("generationConfirm"))->click();
        QVERIFY(StoreFixture::waitFor([&] { return screen.service().requestsTo(generate).size() == 1; }));
        const JSON body = screen.service().requestsTo(generate).first().json();
        QCOMPARE(body.text(u"type"), QStringLiteral("video"));
        QCOMPARE(body.text(u"prompt"), QStringLiteral("雨夜的街"));
        QCOMPARE(body.text(u"modelId"), QStringLiteral("m1"));
        // The service has the request by now, but closing the form and clearing the composer
        // depend on the outcome, which is settled once the store is no longer busy.
        QVERIFY(StoreFixture::waitFor([&] { return !screen.state().busy(); }));
        if (accepted) {
            QVERIFY(StoreFixture::waitFor([&] { return !sheet; }));
            QCOMPARE(screen.composer().prompt(), QString());
            QVERIFY(screen.composer().references().isEmpty());
        } else {
            // Closing a sheet may need a turn of the event loop. The short wait lets a wrong close
            // happen before the sheet is declared still open.
            QTest::qWait(20);
            QVERIFY(sheet && sheet->isVisible());
            QCOMPARE(sheet->form()->prompt(), QStringLiteral("雨夜的街"));
            QCOMPARE(screen.composer().prompt(), QStringLiteral("雨夜的街"));
            QCOMPARE(screen.composer().references().size(), 1);
            sheet->reject();
        }
        // Counted again at the end, so that a second request sent after the outcome would show.
        QCOMPARE(screen.service().requestsTo(generate).size(), 1);
    }

    // The composer's sheets belong to the screen, not to the window around it: when the screen
    // goes (a sign-out deletes it) they go too, so nothing of them can write afterwards.
    void composerSheetsGoWithTheScreen_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("agent options") << QStringLiteral("agent");
        QTest::newRow("generation") << QStringLiteral("image");
    }
    void composerSheetsGoWithTheScreen()
    {
        QFETCH(QString, mode);
        CreationScreen screen;
        QWidget window;
        window.resize(1000, 900);
        // The view becomes a child of another window, which gives the sheets a window around the
        // screen they could attach to. A change of parent hides a widget, hence the second show()
        // below.
        screen.view->setParent(&window);
        window.show();
        screen.view->show();
        screen.composer().setMode(mode);
        screen.composer().editor()->setPlainText(QStringLiteral("一只猫"));
        QPointer<QDialog> sheet;
        if (mode == u"agent") {
            screen.composer().optionsButton()->click();
            sheet = screen.composer().optionsSheet();
        } else {
            screen.composer().submit();
            sheet = screen.composer().generationSheet();
        }
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        // Deleting the view also takes it off the child list of `window`, so the window does not
        // delete it again. This has to come before `window` leaves its scope.
        screen.view.reset();
        // No event loop runs between the two lines: the sheet must be gone with the view itself,
        // not at some later clean-up.
        QVERIFY(!sheet);
    }

    void uploadNamingAndWorkspaceSwitch()
    {
        CreationScreen screen;
        answerUploads(screen.service());
        screen.composer().addReference(JSON::object({{"url", "u1"}, {"mediaType", "image"}, {"name", "a"}}));
        screen.composer().addReference(JSON::object({{"url", "u2"}, {"mediaType", "video"}, {"name", "b"}}));
        // Emits the picker's signal by hand, which stands for a chosen file without opening a file
        // dialog.
        emit screen.composer().mediaPicker()->picked(MediaKind::image, pickedImage());
        QVERIFY(StoreFixture::waitFor([&] { return screen.composer().references().size() == 3; }));
        // The number counts all references, of whatever type: after an image and a video the new
        // image is "参考图片 3", though it is only the second image.
        QCOMPARE(screen.composer().references()[2],
                 JSON::object({{"url", uploadedAddress()}, {"mediaType", "image"}, {"name", "参考图片 3"}}));
        QCOMPARE(screen.service().requestsTo(QStringLiteral("upload/public-token"))[0].query.contains(u"open-gen"), true);

        // Holds the next upload at its first request, so the workspace can change while the file
        // is still on its way.
        screen.service().enqueue("GET", QStringLiteral("upload/public-token"), FakeReply::held());
        emit screen.composer().mediaPicker()->picked(MediaKind::image, pickedImage());
        QVERIFY(StoreFixture::waitFor([&] { return screen.service().heldCount() == 1; }));
        // The workspace changes while the application store is still busy with the upload; the
        // composer starts again and the late upload stays out of it.
        screen.service().enqueue("GET", QStringLiteral("team/list"),
                                 FakeReply::envelope(JSON::object({{"list", JSON::array({JSON::object({{"id", "t2"}})})}})));
        // The new list holds "t2" alone, so the store has to leave "t1" and settle on it.
        runSync(screen.fixture.store().reloadTeams());
        QCOMPARE(screen.state().teamID(), QStringLiteral("t2"));
        QVERIFY(screen.composer().references().isEmpty());
        // The released reply points the upload at the fake service itself, so the held upload can
        // run to its end after the change.
        screen.service().releaseAll(FakeReply::envelope(JSON::object({{"signedUrl", screen.service().url("/bucket/a/b.png?sig=1")},
                                                                      {"host", "https://cdn.example.com/"},
                                                                      {"objectKey", "a/b.png"}})));
        QVERIFY(StoreFixture::waitFor([&] { return !screen.fixture.store().busy(); }));
        // The upload does succeed and the store says so. The one thing that must not happen is
        // that its picture joins the references of the new workspace.
        QCOMPARE(screen.fixture.store().notice(), std::optional<QString>(QStringLiteral("文件上传成功")));
        QVERIFY(screen.composer().references().isEmpty());
    }

    // A file picked while the application store is busy is dropped with its private copy.
    void pickWhileBusyLeavesNoCopy()
    {
        CreationScreen screen;
        QObject gate;
        // Keeps the store busy until release(gate), so that the pick arrives while another action
        // is running.
        holdBusy(screen.fixture.store(), gate);
        const LocalFile file = pickedImage();
        emit screen.composer().mediaPicker()->picked(MediaKind::image, file);
        // Checked straight after the emit: the copy must be removed within the signal, not when
        // the store becomes free.
        QVERIFY(!folderExists(file));
        release(gate);
        QVERIFY(StoreFixture::waitFor([&] { return !screen.fixture.store().busy(); }));
        // The pick is dropped for good and not queued: even once the store is idle, no upload
        // token has been asked for.
        QVERIFY(screen.service().requestsTo(QStringLiteral("upload/public-token")).isEmpty());
        QVERIFY(screen.composer().references().isEmpty());
    }

    void workspaceChangeClearsComposer()
    {
        CreationScreen screen;
        screen.composer().setMode(QStringLiteral("image"));
        screen.composer().editor()->setPlainText(QStringLiteral("草稿"));
        screen.composer().addReference(JSON::object({{"url", "u1"}, {"mediaType", "image"}, {"name", "a"}}));
        screen.composer().setAgentOptions(JSON::object({{"skillId", "s1"}}));
        // Draft, references and agent options belong to the old workspace and must not be sent
        // from the new one. The mode is only a way of working, so it stays on "image".
        screen.fixture.store().selectTeam(JSON::object({{"id", "t2"}}));
        QCOMPARE(screen.composer().prompt(), QString());
        QCOMPARE(screen.composer().references().size(), 0);
        // The options go back to an empty object, not to a null value.
        QCOMPARE(screen.composer().agentOptions(), JSON::object());
        QCOMPARE(screen.composer().mode(), QStringLiteral("image"));
    }

    void assetDraftDuplicate()
    {
        CreationScreen screen;
        const JSON item = JSON::object({{"url", "https://cdn.example/a.png"}, {"mediaType", "image"}, {"name", "作品"}});
        screen.fixture.store().setAssetDraft(item);
        // The composer takes the draft within setAssetDraft(), with no wait, and the store's copy
        // is gone afterwards, so the same draft cannot be added again later.
        QCOMPARE(screen.composer().references(), QList<JSON>{item});
        QVERIFY(!screen.fixture.store().assetDraft());
        QCOMPARE(screen.view->noticeLine()->text(), QStringLiteral("已加入参考素材"));
        screen.view->noticeLine()->clear();
        // Same url, other name: the address alone decides what is a duplicate. The list keeps the
        // first item with its first name, yet the second draft is used up as well and the notice
        // is given again.
        screen.fixture.store().setAssetDraft(item.merging({{"name", "另一个"}}));
        QCOMPARE(screen.composer().references(), QList<JSON>{item});
        QVERIFY(!screen.fixture.store().assetDraft());
        QCOMPARE(screen.composer().notice(), QStringLiteral("已加入参考素材"));
    }

    void cardsKeptAcrossPolls()
    {
        CreationScreen screen;
        screen.open({recordTurn("1", "processing")});
        QTRY_VERIFY(screen.view->turnCard(QStringLiteral("1")));
        auto *card = qobject_cast<InspirationRecordCard *>(screen.view->turnCard(QStringLiteral("1")));
        QVERIFY(card);
        // This state lives in the card alone. If a poll built a new card for the turn, it would be
        // lost.
        card->setExpanded(true);
        screen.service().on("GET", turnsPath, turnsPage({recordTurn("1", "completed", "https://cdn.example/x.png")}));
        // The test asks for no refresh: the turn is still running, so the polls go on and one of
        // them brings the finished record.
        QVERIFY(StoreFixture::waitFor([&] { return !screen.state().active(); }));
        // Compares the pointers: the card has to be the same object, now filled with the new
        // record and its one picture.
        QCOMPARE(screen.view->turnCard(QStringLiteral("1")), card);
        QVERIFY(card->expanded());
        QCOMPARE(card->previewButtons().size(), 1);
        card->reuseButtons()[0]->click();
        QCOMPARE(screen.composer().references().size(), 1);
    }

    void cardsBuiltNearTheView()
    {
        CreationScreen screen;
        QList<JSON> turns;
        // Thirty turns with ids from 10 to 39, so 10 is the oldest and 39 the newest.
        for (int i = 10; i < 40; ++i)
            turns << recordTurn(QString::number(i), "completed");
        screen.open(turns);
        // The newest turns sit by the composer, in view; the oldest wait until they are near it.
        QTRY_VERIFY(screen.view->turnCard(QStringLiteral("39")));
        QTRY_VERIFY(!screen.view->buildingCards());
        // Taken only after the building has come to rest, as before that an absent card might just
        // be late.
        QVERIFY(!screen.view->turnCard(QStringLiteral("10")));
        QVERIFY(screen.view->builtCards() < 15);

        // Building the cards above the view keeps what the reader looks at where it was.
        auto *scroll = screen.view->findChild<QScrollArea *>(QStringLiteral("inspirationScroll"));
        QWidget *watched = screen.view->turnCard(QStringLiteral("39"));
        // The place of the newest card as the reader sees it, measured from the top of the
        // viewport.
        const int before = watched->mapTo(scroll->viewport(), QPoint(0, 0)).y();
        const int built = screen.view->builtCards();
        // Scrolling up by 300 brings unbuilt turns close enough to be built.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->value() - 300);
        QTRY_VERIFY(screen.view->builtCards() > built);
        // The card moves down by just the 300 scrolled, from 100 to 400 for example. Cards built
        // above it change the height there, and the scroll position has to make up for that, or
        // the card would end up somewhere else.
        QTRY_COMPARE(watched->mapTo(scroll->viewport(), QPoint(0, 0)).y(), before + 300);

        scroll->verticalScrollBar()->setValue(0);
        QTRY_VERIFY(screen.view->turnCard(QStringLiteral("10")));
        // At the very top the oldest card must start inside the viewport, not be pushed above it
        // by the corrections made for the cards just built.
        QVERIFY(screen.view->turnCard(QStringLiteral("10"))->mapTo(scroll->viewport(), QPoint(0, 0)).y() >= 0);
    }

    void olderTurnsAndPullToRefresh()
    {
        CreationScreen screen;
        screen.service().on("GET", turnsPath,
                            FakeReply::envelope(JSON::object({{"list", JSON::list({recordTurn("20", "completed")})},
                                                              {"nextCursor", "k1"}, {"hasMore", true}})));
        screen.state().open(QStringLiteral("c1"));
        QVERIFY(StoreFixture::waitFor([&] { return !screen.state().loading(); }));
        QPushButton *older = screen.view->olderButton();
        QVERIFY(older->isVisible() && older->isEnabled());

        // Replaces the first page while its turn is already loaded, so the next request receives
        // the last page, which has no cursor.
        screen.service().on("GET", turnsPath,
                            FakeReply::envelope(JSON::object({{"list", JSON::list({recordTurn("10", "completed")})},
                                                              {"nextCursor", ""}, {"hasMore", false}})));
        older->click();
        QVERIFY(!older->isEnabled()); // locked while the page loads
        QVERIFY(StoreFixture::waitFor([&] { return !screen.state().loading(); }));
        // "k1" comes from the first reply: the page is asked for with the cursor that the service
        // gave, not with a turn's id.
        QCOMPARE(screen.service().requestsTo(turnsPath).last().query, QStringLiteral("cursor=k1&pageSize=20"));
        // The older turn joins the one already there instead of replacing it.
        QCOMPARE(screen.state().turns().size(), 2);
        QVERIFY(!older->isVisible()); // no further cursor

        // The list's pull asks the store for a full reload and returns at once.
        const qsizetype lists = screen.service().requestsTo(QStringLiteral("workspace/open-gen/conversations")).size();
        auto *pull = screen.view->findChild<PullToRefresh *>();
        QVERIFY(pull);
        pull->trigger();
        // The list of conversations is read again only by a full reload; a request for turns would
        // not raise this count.
        QVERIFY(StoreFixture::waitFor([&] {
            return screen.service().requestsTo(QStringLiteral("workspace/open-gen/conversations")).size() > lists;
        }));
        // The pull's indicator must end along with the loading it started.
        QVERIFY(StoreFixture::waitFor([&] { return !screen.state().loading() && !pull->isRefreshing(); }));
    }

    void historySheet()
    {
        CreationScreen screen;
        const QString listPath = QStringLiteral("workspace/open-gen/conversations");
        screen.service().on("GET", listPath, [](const RecordedRequest &request) {
            // The reply depends on the query: a request that continues after "c2" gets the last
            // page with "c3", others get the first page.
            if (request.query.contains(QStringLiteral("lastId=c2")))
                return FakeReply::envelope(JSON::object(
                    {{"list", JSON::array({JSON::object({{"id", "c3"}, {"title", "旧的"}, {"updatedAt", "2024-01-01T08:00:00Z"}})})},
                     {"hasMore", false}}));
            return FakeReply::envelope(JSON::object(
                {{"list", JSON::array({JSON::object({{"id", "c1"}, {"title", "雨夜"}, {"updatedAt", "2024-03-02T10:00:00Z"}}),
                                       JSON::object({{"id", "c2"}, {"title", ""}, {"updatedAt", "2024-03"}})})},
                 {"hasMore", true}}));
        });
        // The store loaded its conversations before this reply was set, so it has to read them
        // again.
        screen.state().refresh();
        QVERIFY(StoreFixture::waitFor([&] { return !screen.state().loading(); }));
        screen.view->historyButton()->click();
        InspirationHistorySheet *sheet = screen.view->historySheet();
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QCOMPARE(sheet->rows().size(), 2);
        QCOMPARE(sheet->rows()[0]->accessibleName(), QStringLiteral("雨夜"));
        QCOMPARE(sheet->rows()[1]->accessibleName(), QStringLiteral("未命名创作"));
        const QList<QLabel *> dates = sheet->rows()[0]->findChildren<QLabel *>();
        // The time of day is left out: "2024-03-02T10:00:00Z" shows as "2024-03-02".
        QVERIFY(std::any_of(dates.cbegin(), dates.cend(), [](QLabel *label) { return label->text() == u"2024-03-02"; }));

        // "加载更多" asks for the page after the last listed conversation, locked while it loads.
        QVERIFY(sheet->moreButton()->isVisible());
        sheet->moreButton()->click();
        QVERIFY(!sheet->moreButton()->isEnabled());
        // The rows are locked along with the button, so no other conversation can be opened while
        // the next page is loading.
        QVERIFY(std::none_of(sheet->rows().cbegin(), sheet->rows().cend(), [](QPushButton *row) { return row->isEnabled(); }));
        QVERIFY(StoreFixture::waitFor([&] { return !screen.state().loading(); }));
        // The list continues from the id of its last conversation, unlike the turns, which
        // continue from a cursor.
        QCOMPARE(screen.service().requestsTo(listPath).last().query, QStringLiteral("lastId=c2&pageSize=20"));
        QCOMPARE(sheet->rows().size(), 3);
        QVERIFY(!sheet->moreButton()->isVisible());

        // A row opens its conversation and closes the sheet.
        screen.service().on("GET", QStringLiteral("workspace/open-gen/conversations/c3/turns"), turnsPage({}));
        sheet->rows()[2]->click();
        // Deleted or just hidden, either way counts as closed.
        QTRY_VERIFY(!screen.view->historySheet() || !screen.view->historySheet()->isVisible());
        QCOMPARE(screen.state().conversationID(), QStringLiteral("c3"));
        QVERIFY(StoreFixture::waitFor([&] { return !screen.state().loading(); }));
        // The title comes from the second page of the list; the turns loaded for "c3" contain
        // none.
        QCOMPARE(screen.view->titleText(), QStringLiteral("旧的"));
    }

    void historySheetEmpty()
    {
        CreationScreen screen;
        // Opens the sheet with no conversations set up in the service, to see the text for an
        // empty list in place of rows.
        screen.view->historyButton()->click();
        InspirationHistorySheet *sheet = screen.view->historySheet();
        QVERIFY(sheet);
        QVERIFY(sheet->rows().isEmpty());
        const QList<QLabel *> labels = sheet->findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [](QLabel *label) { return label->text() == u"还没有创作记录"; }));
        QVERIFY(!sheet->moreButton()->isVisible());
    }

    void screenshots()
    {
        // Made before the screen, so it is in force while the widgets are built and is destroyed
        // after them.
        Theme theme(std::make_unique<NoPreference>());
        CreationScreen screen;
        QImage picture(640, 448, QImage::Format_RGB32);
        {
            // The braces around these lines end the painter before the picture is encoded below.
            QPainter painter(&picture);
            QLinearGradient sky(0, 0, 640, 448);
            sky.setColorAt(0, QColor(0x2a, 0x3f, 0x6f));
            sky.setColorAt(1, QColor(0xe8, 0x9f, 0x6b));
            painter.fillRect(picture.rect(), sky);
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG");
        // The picture is served by the fake service, so the thumbnail goes through its real
        // loading without a network.
        screen.service().on("GET", QStringLiteral("/img/rain.jpg"), FakeReply::raw(bytes, 200, "image/jpeg"));
        const JSON run = JSON::object(
            {{"id", "r1"}, {"status", "waiting_user"}, {"prompt", "为短剧《雨夜重逢》做一支 10 秒预告，先出一张海报，再生成视频"},
             {"taskPlan", JSON::object({{"items", JSON::array({JSON::object({{"status", "completed"}, {"step", "梳理剧情与角色"}}),
                                                               JSON::object({{"status", "completed"}, {"step", "生成海报"}}),
                                                               JSON::object({{"status", "pending"}, {"step", "生成预告视频"}})})}})},
             {"pendingAction", JSON::object({{"type", "video_confirmation"},
                                             {"payload", JSON::object({{"modelName", "可灵 2.1"}, {"payablePoints", 120}})}})}});
        screen.service().on("GET", QStringLiteral("workspace/open-gen/agent-runs/r1"), FakeReply::envelope(run));
        screen.service().on("GET", QStringLiteral("workspace/open-gen/conversations"),
                            FakeReply::envelope(JSON::object({{"list", JSON::array({JSON::object({{"id", "c1"}, {"title", "雨夜重逢"}})})}})));
        // The title is taken from the list of conversations, so that list is read again before
        // "c1" is opened.
        screen.state().refresh();
        QVERIFY(StoreFixture::waitFor([&] { return !screen.state().loading(); }));
        screen.open({recordTurn("1", "completed", screen.service().url(QStringLiteral("/img/rain.jpg"))), agentTurn(run)});
        // Cards are built only near the view. The extra height leaves room for both turns, so that
        // neither is missing from the pictures.
        screen.view->resize(900, 1500);
        QVERIFY(QTest::qWaitFor([&] {
            auto *card = qobject_cast<InspirationRecordCard *>(screen.view->turnCard(QStringLiteral("1")));
            return card && !card->previewButtons().isEmpty();
        }));
        QTRY_COMPARE(screen.view->titleText(), QStringLiteral("雨夜重逢"));
        auto *shown = screen.view->turnCard(QStringLiteral("1"))->findChild<Thumbnail *>();
        QVERIFY(shown);
        // A picture taken earlier would show the thumbnail unloaded. The limit of 10 seconds is
        // twice the usual one of this macro, as the image has to be fetched and decoded.
        QTRY_COMPARE_WITH_TIMEOUT(shown->state(), Thumbnail::State::loaded, 10000);
        for (const auto &[appearance, name] : {std::pair{Appearance::light, "light"}, std::pair{Appearance::dark, "dark"}}) {
            theme.apply(appearance);
            // Gives the widgets time to take on the new colours before they are grabbed.
            QTest::qWait(80);
            // Writes inspiration-light.png and inspiration-dark.png for a person to look at. The
            // test checks that they could be saved and compares them with nothing.
            QVERIFY(screen.view->grab().save(TestEnvironment::outputDir()
                                             + QStringLiteral("/inspiration-%1.png").arg(QLatin1String(name))));
        }
    }
};

MIRAVEL_TEST_MAIN(InspirationViewTest, QApplication)
#include "tst_InspirationView.moc"

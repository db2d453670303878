/*
 * Feeds the two inspiration cards JSON through setRecord or setRun and reads back what their
 * accessors show, with no store or service behind them. Downloads go through a replaceable saver:
 * HeldDownload freezes one half way, failingSave makes one throw, and one test keeps the card's
 * own saver. The signals a card sends (preview, reuse, action) are caught with QSignalSpy. A save
 * ends asynchronously, so the tests that follow one to its end wait for saving() to turn false
 * before they read the message or the buttons.
 */
#include "support/TestEnvironment.h"

#include "core/InputError.h"
#include "ui/inspiration/AgentTurnCard.h"
#include "ui/inspiration/InspirationRecordCard.h"
#include "ui/kit/controls/ElidedLabel.h"
#include "ui/kit/media/RemoteImageLoader.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

namespace {

// A download that ends only when the test says so.
class HeldDownload final : public QObject {
    Q_OBJECT
public:
    // Tells a click that began a download from one that was ignored: the count rises once for each
    // run of the saver.
    int started = 0;
    void finish() { emit finished(); }
    // The coroutine works on this object, so it must outlive the downloads it started. The tests
    // declare it before the card, which makes it the later of the two to be destroyed.
    InspirationRecordCard::Saver saver()
    {
        return [this](QString, bool) -> QCoro::Task<QUrl> {
            QPointer<HeldDownload> self(this);
            // Counted before the first suspension, so a test can read 1 as soon as click()
            // returns.
            ++started;
            // Suspends here until finish() emits the signal. A finish() called earlier would be
            // lost, because a signal is not remembered for later waiters.
            co_await qCoro(this, &HeldDownload::finished);
            co_return QUrl(QStringLiteral("file:///tmp/a.png"));
        };
    }
signals:
    void finished();
};

// The error is stored in the task and comes out where the task is awaited, which is the path a
// real download failure takes too.
QCoro::Task<QUrl> failingSave(QString, bool)
{
    throw InputError(QStringLiteral("下载地址不可用"));
    // Never reached, but the co_return is what makes this function a coroutine. Without it the
    // throw would leave the plain call before any task existed.
    co_return QUrl();
}

// The first image is an object with a url, the second a bare string, so both forms are read. The
// results lie at indexes 0, 1 and 2 with the video last.
JSON twoImagesAndVideo()
{
    return JSON::object({{"id", "r1"}, {"status", "completed"},
                         {"images", JSON::array({JSON::object({{"url", "https://cdn.example/a.png"}}), "https://cdn.example/b.png"})},
                         {"videoUrl", "https://cdn.example/v.mp4"}});
}

} // namespace

// The image loader is shared by all cards and, as a member, outlives those that a test keeps on
// its stack.
class InspirationCardsTest final : public QObject {
    Q_OBJECT

    RemoteImageLoader m_images;

private slots:
    // The rows pin the fallbacks. A missing or empty model name gives a title from the type, and a
    // missing type counts as video. A missing or empty status reads "状态待确认", while an unknown one
    // such as "weird" is shown as it came.
    void recordHeader_data()
    {
        QTest::addColumn<JSON>("record");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("status");
        QTest::newRow("model name") << JSON::object({{"modelSnapshot", JSON::object({{"name", "可灵 2.1"}})}, {"type", "image"}, {"status", "completed"}})
                                    << "可灵 2.1" << "已完成";
        QTest::newRow("image without name") << JSON::object({{"type", "image"}, {"status", "failed"}}) << "图片创作" << "生成失败";
        QTest::newRow("video without name") << JSON::object({{"type", "video"}, {"status", ""}}) << "视频创作" << "状态待确认";
        QTest::newRow("no type") << JSON::object({{"status", "weird"}}) << "视频创作" << "weird";
        QTest::newRow("empty name") << JSON::object({{"modelSnapshot", JSON::object({{"name", ""}})}, {"type", "image"}}) << "图片创作" << "状态待确认";
    }
    void recordHeader()
    {
        QFETCH(JSON, record);
        InspirationRecordCard card(&m_images);
        card.setRecord(record);
        QTEST(card.titleText(), "title");
        QTEST(card.statusText(), "status");
    }

    // The value is held within 0 to 100 while the text keeps the number as sent: 150 gives 100.0
    // and "进度 150%", -5 gives 0.0 and "进度 -5%". Numbers sent as text are read alike. "running"
    // keeps its value of 30 but shows neither bar nor text.
    void recordProgress_data()
    {
        QTest::addColumn<JSON>("record");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("fraction") << JSON::object({{"status", "processing"}, {"progress", 42.5}}) << true << 42.5 << "进度 42.5%";
        // 0.5 means half a percent, not half of the whole: nothing below one is scaled up to 50.
        QTest::newRow("under one") << JSON::object({{"status", "pending"}, {"progress", 0.5}}) << true << 0.5 << "进度 0.5%";
        QTest::newRow("fraction as text") << JSON::object({{"status", "processing"}, {"progress", "99.75"}}) << true << 99.75 << "进度 99.75%";
        QTest::newRow("over 100") << JSON::object({{"status", "processing"}, {"progress", 150}}) << true << 100.0 << "进度 150%";
        QTest::newRow("missing") << JSON::object({{"status", "pending"}}) << true << 0.0 << "进度 0%";
        QTest::newRow("text value") << JSON::object({{"status", "processing"}, {"progress", "42"}}) << true << 42.0 << "进度 42%";
        QTest::newRow("negative") << JSON::object({{"status", "processing"}, {"progress", -5}}) << true << 0.0 << "进度 -5%";
        QTest::newRow("running") << JSON::object({{"status", "running"}, {"progress", 30}}) << false << 30.0 << "";
        QTest::newRow("queued") << JSON::object({{"status", "queued"}}) << false << 0.0 << "";
        QTest::newRow("completed") << JSON::object({{"status", "completed"}, {"progress", 100}}) << false << 100.0 << "";
    }
    void recordProgress()
    {
        QFETCH(JSON, record);
        QFETCH(bool, shown);
        InspirationRecordCard card(&m_images);
        card.setRecord(record);
        QCOMPARE(card.progressShown(), shown);
        QTEST(card.progressValue(), "value");
        QTEST(card.progressText(), "text");
    }

    void recordMedia_data()
    {
        QTest::addColumn<JSON>("record");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QStringList>("kinds");
        QTest::newRow("images then video") << twoImagesAndVideo()
                                           << QStringList{"https://cdn.example/a.png", "https://cdn.example/b.png", "https://cdn.example/v.mp4"}
                                           << QStringList{"tile", "tile", "play"};
        // An image object without a url still takes a place, with an empty address, but an empty
        // string is dropped. So three entries give two tiles.
        QTest::newRow("object without url, empty string")
            << JSON::object({{"images", JSON::array({JSON::object({{"width", 3}}), "", "https://cdn.example/c.png"})}})
            << QStringList{"", "https://cdn.example/c.png"} << QStringList{"tile", "tile"};
        QTest::newRow("nothing") << JSON::object({{"status", "failed"}, {"error", "额度不足"}}) << QStringList{} << QStringList{};
    }
    void recordMedia()
    {
        QFETCH(JSON, record);
        QFETCH(QStringList, urls);
        QFETCH(QStringList, kinds);
        InspirationRecordCard card(&m_images);
        card.setRecord(record);
        QSignalSpy previews(&card, &InspirationRecordCard::preview);
        QSignalSpy reuses(&card, &InspirationRecordCard::reuse);
        // Compared before the loop, which uses one index for the buttons, the addresses and the
        // kinds.
        QCOMPARE(card.previewButtons().size(), urls.size());
        for (int index = 0; index < urls.size(); ++index) {
            QAbstractButton *button = card.previewButtons()[index];
            QCOMPARE(button->objectName(), kinds[index] == u"play" ? QStringLiteral("playVideo") : QStringLiteral("resultImage"));
            button->click();
            // takeFirst removes the signal it reads, so each pass sees its own click only. It also
            // needs the card to emit within click(), as there is no wait in between.
            const auto media = previews.takeFirst().at(0).value<PreviewMedia>();
            QCOMPARE(media.url, urls[index]);
            QCOMPARE(media.isVideo, kinds[index] == u"play");
            QCOMPARE(media.title, kinds[index] == u"play" ? QStringLiteral("灵感作品") : QStringLiteral("生成图片"));
            // The reuse buttons run in the same order as the preview buttons, the video included.
            card.reuseButtons()[index]->click();
            QCOMPARE(reuses.takeFirst().at(0).value<JSON>().text(u"url"), urls[index]);
        }
        QCOMPARE(card.errorText(), record.text(u"error"));
    }

    void promptToggles()
    {
        InspirationRecordCard card(&m_images);
        card.resize(360, 600);
        card.setRecord(JSON::object({{"prompt", "一\n二\n三\n四\n五\n六"}}));
        card.show();
        // How many lines the label lays out depends on its width, so the card gets its size and is
        // shown before anything is counted.
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        ElidedLabel *prompt = card.promptLabel();
        // Six one-character lines fold to 4. A click opens all 6 and the next click folds them
        // again.
        QCOMPARE(prompt->lines(prompt->width()).size(), 4);
        QTest::mouseClick(prompt, Qt::LeftButton);
        QCOMPARE(prompt->lines(prompt->width()).size(), 6);
        QTest::mouseClick(prompt, Qt::LeftButton);
        QCOMPARE(prompt->lines(prompt->width()).size(), 4);
        prompt->setFocus();
        // The prompt is folded at this point, so a single Space has to leave it open.
        QTest::keyClick(prompt, Qt::Key_Space);
        QVERIFY(card.expanded());
        // A newer copy of the record keeps the card's own state.
        card.setRecord(JSON::object({{"prompt", "一\n二\n三\n四\n五\n六\n七"}, {"status", "completed"}}));
        QVERIFY(card.expanded());
        // All seven lines of the new prompt show; had the refresh folded the card, this would be
        // 4.
        QCOMPARE(prompt->lines(prompt->width()).size(), 7);
        card.setRecord(JSON::object({{"prompt", ""}}));
        QVERIFY(!prompt->isVisibleTo(&card));
    }

    // One download locks the buttons of all the results, not just the one clicked, and the lock
    // belongs to the card rather than to the record it shows.
    void downloadDisablesEveryResultAndSurvivesRefresh()
    {
        HeldDownload held;
        InspirationRecordCard card(&m_images);
        card.setSaver(held.saver());
        card.setRecord(twoImagesAndVideo());
        card.downloadButtons()[2]->click();
        QCOMPARE(held.started, 1);
        for (QPushButton *button : card.downloadButtons()) {
            QVERIFY(!button->isEnabled());
            QCOMPARE(button->text(), QStringLiteral("保存中…"));
        }
        // A disabled button ignores click(), so the saver is not run a second time.
        card.downloadButtons()[0]->click();
        QCOMPARE(held.started, 1);
        // The record is replaced while the saver is suspended. The new data must neither end the
        // saving state nor bring back enabled buttons.
        card.setRecord(twoImagesAndVideo().merging({{"prompt", "新的"}}));
        QVERIFY(card.saving());
        QVERIFY(!card.downloadButtons()[1]->isEnabled());
        held.finish();
        QVERIFY(QTest::qWaitFor([&] { return !card.saving(); }));
        QCOMPARE(card.messageText(), QStringLiteral("已保存到「下载/Miravel」"));
        for (QPushButton *button : card.downloadButtons()) {
            QVERIFY(button->isEnabled());
            QCOMPARE(button->text(), QStringLiteral("下载到本地"));
        }
    }

    void downloadFailureShowsItsText()
    {
        InspirationRecordCard card(&m_images);
        card.setSaver(&failingSave);
        card.setRecord(twoImagesAndVideo());
        card.downloadButtons()[0]->click();
        QVERIFY(QTest::qWaitFor([&] { return !card.saving(); }));
        QCOMPARE(card.messageText(), QStringLiteral("下载地址不可用"));
    }

    // No saver is set, so the card's own one runs. It turns down a plain http address and the
    // reason ends up in the card's message.
    void defaultSaverRefusesPlainAddress()
    {
        InspirationRecordCard card(&m_images);
        card.setRecord(JSON::object({{"images", JSON::array({"http://cdn.example/a.png"})}}));
        card.downloadButtons()[0]->click();
        QVERIFY(QTest::qWaitFor([&] { return !card.saving(); }));
        QCOMPARE(card.messageText(), QStringLiteral("下载地址不可用"));
    }

    void cardDeletedMidDownload()
    {
        HeldDownload held;
        // On the heap, so that the test can delete the card while its saver is suspended. The
        // QPointer turns null with it.
        QPointer<InspirationRecordCard> card = new InspirationRecordCard(&m_images);
        card->setSaver(held.saver());
        card->setRecord(twoImagesAndVideo());
        card->downloadButtons()[0]->click();
        delete card.data();
        held.finish();
        // finish() resumes a coroutine whose card is gone. The wait lets whatever follows run
        // inside the test, where a use of the deleted card could come to light.
        QTest::qWait(20);
        QVERIFY(!card);
    }

    // Pending texts need both the status "waiting_user" and a known action type: the same video
    // action under "running" gives none. "pending" can be stopped but shows no activity, unlike
    // "queued", "running" and "waiting_tool". The finished states show neither.
    void agentBlocks_data()
    {
        QTest::addColumn<JSON>("run");
        QTest::addColumn<bool>("activity");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QStringList>("pending");
        QTest::addColumn<bool>("confirmRow");
        const JSON question = JSON::object({{"type", "user_question"}, {"payload", JSON::object({{"question", "主角几岁？"}})}});
        const JSON bareQuestion = JSON::object({{"type", "user_question"}});
        const JSON video = JSON::object({{"type", "video_confirmation"},
                                         {"payload", JSON::object({{"modelName", "可灵"}, {"payablePoints", 120}})}});
        const JSON bareVideo = JSON::object({{"type", "video_confirmation"}});
        QTest::newRow("question") << JSON::object({{"status", "waiting_user"}, {"pendingAction", question}}) << false << true
                                  << QStringList{"主角几岁？", "在下方输入框回复后继续"} << false;
        QTest::newRow("question without text") << JSON::object({{"status", "waiting_user"}, {"pendingAction", bareQuestion}})
                                               << false << true << QStringList{"请补充创作要求", "在下方输入框回复后继续"} << false;
        QTest::newRow("video confirmation") << JSON::object({{"status", "waiting_user"}, {"pendingAction", video}}) << false << true
                                            << QStringList{"视频生成确认", "可灵 · 120 积分"} << true;
        // With no payload the model name is empty and the points read "待确认", which is why the text
        // begins with the separator.
        QTest::newRow("video confirmation bare") << JSON::object({{"status", "waiting_user"}, {"pendingAction", bareVideo}})
                                                 << false << true << QStringList{"视频生成确认", " · 待确认 积分"} << true;
        QTest::newRow("other type") << JSON::object({{"status", "waiting_user"}, {"pendingAction", JSON::object({{"type", "x"}})}})
                                    << false << true << QStringList{} << false;
        QTest::newRow("pending but running") << JSON::object({{"status", "running"}, {"pendingAction", video}}) << true << true
                                             << QStringList{} << false;
        QTest::newRow("queued") << JSON::object({{"status", "queued"}}) << true << true << QStringList{} << false;
        QTest::newRow("waiting_tool") << JSON::object({{"status", "waiting_tool"}}) << true << true << QStringList{} << false;
        QTest::newRow("pending") << JSON::object({{"status", "pending"}}) << false << true << QStringList{} << false;
        QTest::newRow("completed") << JSON::object({{"status", "completed"}}) << false << false << QStringList{} << false;
        QTest::newRow("cancelled") << JSON::object({{"status", "cancelled"}}) << false << false << QStringList{} << false;
    }
    void agentBlocks()
    {
        QFETCH(JSON, run);
        QFETCH(bool, confirmRow);
        AgentTurnCard card(&m_images);
        card.setRun(run, false);
        QTEST(card.activityShown(), "activity");
        // The card is never shown, so isVisible() would be false for each button.
        // isVisibleTo(&card) asks only whether the button itself is hidden.
        QTEST(card.stopButton()->isVisibleTo(&card), "stop");
        QTEST(card.pendingTexts(), "pending");
        QCOMPARE(card.confirmButton()->isVisibleTo(&card), confirmRow);
        QCOMPARE(card.declineButton()->isVisibleTo(&card), confirmRow);
    }

    void agentActionsAndBusy_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::newRow("idle") << false;
        QTest::newRow("busy") << true;
    }
    void agentActionsAndBusy()
    {
        QFETCH(bool, busy);
        AgentTurnCard card(&m_images);
        card.setRun(JSON::object({{"status", "waiting_user"},
                                  {"pendingAction", JSON::object({{"type", "video_confirmation"}})}}),
                    busy);
        QSignalSpy actions(&card, &AgentTurnCard::action);
        // The buttons are clicked in the busy row too: disabled, they must send nothing. In the
        // idle row the loop's order gives "cancel", "decline", "confirm".
        for (QPushButton *button : {card.stopButton(), card.declineButton(), card.confirmButton()}) {
            QCOMPARE(button->isEnabled(), !busy);
            button->click();
        }
        QStringList words;
        for (const auto &call : actions)
            words.append(call.at(0).toString());
        QCOMPARE(words, busy ? QStringList() : (QStringList{"cancel", "decline", "confirm"}));
    }

    void agentTexts()
    {
        AgentTurnCard card(&m_images);
        card.setRun(JSON::object({{"status", "failed"}, {"prompt", "写个故事"}, {"error", "模型超时"},
                                  {"finalOutput", JSON::object({{"summary", "已生成两张图"}})},
                                  {"taskPlan", JSON::object({{"items", JSON::array({
                                      JSON::object({{"status", "completed"}, {"step", "构思"}}),
                                      JSON::object({{"status", "done"}, {"step", "出图"}}), "stray"})}})}}),
                    false);
        QCOMPARE(card.statusText(), QStringLiteral("生成失败"));
        QCOMPARE(card.promptText(), QStringLiteral("写个故事"));
        // Only the status "completed" earns the tick. "done" gets the open circle, and the bare
        // string "stray" makes no line.
        QCOMPARE(card.planTexts(), (QStringList{"✓ 构思", "○ 出图"}));
        QCOMPARE(card.summaryText(), QStringLiteral("已生成两张图"));
        QCOMPARE(card.errorText(), QStringLiteral("模型超时"));
        // This run has no plan, output or error, so a text left over from the first run would show
        // up below.
        card.setRun(JSON::object({{"status", "running"}}), false);
        QCOMPARE(card.planTexts(), QStringList{});
        QCOMPARE(card.summaryText(), QString());
        QCOMPARE(card.errorText(), QString());
    }

    // Artifact "a2" moves from index 1 of two to index 0 of one. Cards matched by place instead of
    // id would hand its data to the card of "a1" and lose the running download.
    void artifactCardsKeptByID()
    {
        HeldDownload held;
        AgentTurnCard card(&m_images);
        const JSON first = twoImagesAndVideo().merging({{"id", "a1"}});
        const JSON second = JSON::object({{"id", "a2"}, {"status", "processing"}, {"images", JSON::array({"https://cdn.example/z.png"})}});
        card.setRun(JSON::object({{"status", "running"}, {"artifacts", JSON::array({first, second})}}), false);
        QCOMPARE(card.artifactCards().size(), 2);
        QPointer<InspirationRecordCard> kept = card.artifactCards()[1];
        kept->setSaver(held.saver());
        kept->downloadButtons()[0]->click();
        QVERIFY(kept->saving());
        // The lock is per card: a download in one artifact leaves the buttons of its neighbour
        // usable.
        QVERIFY(card.artifactCards()[0]->downloadButtons()[0]->isEnabled());
        QSignalSpy reuses(&card, &AgentTurnCard::reuse);
        kept->reuseButtons()[0]->click();
        QCOMPARE(reuses.size(), 1);

        QPointer<InspirationRecordCard> dropped = card.artifactCards()[0];
        card.setRun(JSON::object({{"status", "completed"},
                                  {"artifacts", JSON::array({second.merging({{"status", "completed"}})})}}),
                    false);
        QCOMPARE(card.artifactCards().size(), 1);
        QCOMPARE(card.artifactCards()[0], kept.data());
        QVERIFY(kept->saving());
        QCOMPARE(kept->statusText(), QStringLiteral("已完成"));
        // Waited for, since the removed card may be deleted only once the event loop runs.
        QVERIFY(QTest::qWaitFor([&] { return !dropped; }));
        // The card still has its saver and its suspended download after the new run, so the save
        // can end in the usual way.
        held.finish();
        QVERIFY(QTest::qWaitFor([&] { return !kept->saving(); }));
    }
};

MIRAVEL_TEST_MAIN(InspirationCardsTest, QApplication)
#include "tst_InspirationCards.moc"

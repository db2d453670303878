/*
 * Drives the generation dialog with simulated clicks and keys against a fake service, and checks
 * what reaches its form, the store and the submitted body. The tests build a store fixture, select
 * a workspace and fill the sheet from the JSON helpers below. A sheet made on the heap has its
 * finished signal wired to deleteLater, and a QPointer shows when it is gone; those tests wait for
 * that before returning, because the sheet holds pointers to the local store and image loader.
 * Held replies stay open until a test releases them, which lets it look at the state in the middle
 * of a request.
 */
#include "ProductionFixtures.h"

#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"
#include "support/TextFit.h"

#include "store/AppStore.h"
#include "ui/kit/controls/ChipTabs.h"
#include "ui/kit/controls/ElidedLabel.h"
#include "ui/kit/media/MediaPicker.h"
#include "ui/kit/media/RemoteImageLoader.h"
#include "ui/kit/sheets/ChoiceSheet.h"
#include "ui/kit/sheets/SheetPresenter.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/theme/Theme.h"
#include "ui/production/GenerationSheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace ProductionFixtures;

namespace {

// Answers nullopt so that the desktop's own light or dark setting has no say in the screenshots,
// which apply both appearances themselves.
class NoPreference final : public ColorSchemeDetector {
public:
    std::optional<bool> prefersDark() const override { return std::nullopt; }
};

// m1 carries one field of each kind the form test touches: a list of options, a value with default
// 5 and a boolean. m2 has an empty configuration, so it offers no fields.
QList<JSON> models()
{
    return JSON::parse(R"([
      {"id": "m1", "name": "视频模型 Pro", "generationConfig": {
        "fields": [
          {"key": "ratio", "label": "画面比例", "options": [{"value": "16:9", "label": "横屏 16:9"}, {"value": "9:16", "label": "竖屏 9:16"}]},
          {"key": "seconds", "label": "时长（秒）", "default": 5},
          {"key": "sound", "label": "生成音效", "type": "boolean"}
        ],
        "constraints": {"references": {"image": {"max": 4}, "video": {"max": 1}}}}},
      {"id": "m2", "name": "视频模型 Lite", "generationConfig": {}}
    ])")
        .arrayValue();
}

// One image tied to a material and version, and one video with neither. Both fit m1's limits of
// four images and one video.
QList<JSON> references()
{
    return {JSON::object({{"url", ""}, {"mediaType", "image"}, {"name", "林岚 - 定妆"}, {"materialId", "r1"}, {"id", "v1"}}),
            JSON::object({{"url", ""}, {"mediaType", "video"}, {"name", "上传的视频 1"}})};
}

// Looks through all descendants by object name. A missing widget ends the run with its name in the
// message, so callers use the result without a null check.
template <typename T>
T *find(QWidget *root, const QString &name)
{
    T *widget = root->findChild<T *>(name);
    if (!widget)
        qFatal("no widget named %s", qPrintable(name));
    return widget;
}

} // namespace

class TestGenerationSheet final : public QObject {
    Q_OBJECT

private slots:
    // The two flags are separate because the busy row splits them: Escape is refused while the
    // close button still works. A running reference task blocks both.
    void escapeAndClose_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("escapeCloses");
        QTest::addColumn<bool>("buttonEnabled");

        QTest::newRow("idle") << "idle" << true << true;
        QTest::newRow("busy with an upload") << "busy" << false << true;
        QTest::newRow("reference task") << "task" << false << false;
    }

    // Puts the store into the row's situation, tries Escape, the window's close and the close
    // button in turn, then ends the pending work and waits for the sheet to be deleted.
    void escapeAndClose()
    {
        QFETCH(QString, situation);
        QFETCH(bool, escapeCloses);
        QFETCH(bool, buttonEnabled);

        StoreFixture fixture(QStringLiteral("T"));
        selectWorkspace(fixture);
        AppStore &store = fixture.store();
        RemoteImageLoader images;
        QWidget host;
        host.resize(800, 700);
        host.show();
        auto *sheet = new GenerationSheet(&store, &images, formInputs(models(), "p"), &host);
        connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
        // Clears itself when the sheet is deleted, which the raw pointer beside it cannot do.
        QPointer<QObject> alive(sheet);
        sheet->open();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));

        QObject gate;
        QObject context;
        if (situation == u"busy") {
            holdBusy(store, gate);
        } else if (situation == u"task") {
            // The held answer keeps the extraction running for as long as the sheet is being
            // tried.
            fixture.service().on("GET", QStringLiteral("workspace/storyboards/related-materials"), FakeReply::held());
            store.extractStoryboardMaterials(Route(Screen::storyboard, "p1", "e1", "s1"), &context, {});
        }
        QTest::keyClick(sheet, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCOMPARE(sheet->isVisible(), !escapeCloses);
        if (!escapeCloses) {
            // The window's own close is refused the same way.
            sheet->close();
            QVERIFY(sheet->isVisible());
            auto *close = find<QPushButton>(sheet, "generationClose");
            QCOMPARE(close->isEnabled(), buttonEnabled);
            QTest::mouseClick(close, Qt::LeftButton);
            // A disabled button swallows the click, so the sheet stays. An enabled one closes it
            // even though Escape has just been refused.
            QCOMPARE(sheet->isVisible(), !buttonEnabled);
        }
        release(gate);
        if (situation == u"task")
            QVERIFY(StoreFixture::waitFor([&] { return fixture.service().heldCount() == 1; }));
        // Answers whatever is still held. The wait above makes sure the task's request has arrived
        // by then, so its answer is not released too early.
        fixture.service().releaseAll(FakeReply::envelope(JSON::object()));
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        // Sheets that are still open are closed here. The check of alive comes before the call
        // because in the idle row Escape has already finished the sheet and scheduled its
        // deletion.
        if (sheet && alive && sheet->isVisible())
            sheet->done(QDialog::Rejected);
        QVERIFY(waitForDeletion(alive));
    }

    // Closes the sheet in the middle of an upload. The store carries the upload through and
    // reports it, but the sheet's edit callback must stay silent from then on.
    void uploadLandsAfterClose()
    {
        StoreFixture fixture(QStringLiteral("T"));
        selectWorkspace(fixture);
        FakeService &service = fixture.service();
        answerUploads(service);
        // Holding the signing answer stops the upload before any transfer, since the address to
        // send the file to comes with that answer.
        service.enqueue("GET", QStringLiteral("upload/public-token"), FakeReply::held());
        AppStore &store = fixture.store();
        RemoteImageLoader images;
        QList<std::pair<QString, qsizetype>> edits;
        GenerationInputs inputs = formInputs(models(), "p");
        inputs.onReferenceEdit = [&edits](QString prompt, QList<JSON> refs) { edits.append({prompt, refs.size()}); };
        auto *sheet = new GenerationSheet(&store, &images, inputs);
        connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
        QPointer<QObject> alive(sheet);
        sheet->open();
        // Emitting the picker's signal takes the place of choosing a file in a dialog.
        emit sheet->mediaPicker()->picked(MediaKind::image, pickedImage());
        QVERIFY(store.busy());
        QTest::mouseClick(find<QPushButton>(sheet, "generationClose"), Qt::LeftButton);
        QVERIFY(waitForDeletion(alive));
        QVERIFY(StoreFixture::waitFor([&] { return service.heldCount() == 1; }));
        // Counted once the sheet is gone, so edits reported while it was open do not matter, only
        // later ones.
        const qsizetype before = edits.size();
        // The signed address leads back to the fake service, so the transfer that follows stays
        // within the test.
        service.releaseAll(FakeReply::envelope(JSON::object({{"signedUrl", service.url("/bucket/a/b.png?sig=1")},
                                                             {"host", "https://cdn.example.com/"},
                                                             {"objectKey", "a/b.png"}})));
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        QCOMPARE(store.notice(), std::optional<QString>(QStringLiteral("文件上传成功")));
        QCOMPARE(edits.size(), before); // nobody was told about a reference of a closed sheet
    }

    // One sheet goes through the whole form, and the steps build on each other: the values set on
    // the way are the ones compared in the submitted body at the end.
    void drivesTheForm()
    {
        StoreFixture fixture(QStringLiteral("T"));
        selectWorkspace(fixture);
        AppStore &store = fixture.store();
        RemoteImageLoader images;
        QList<JSON> bodies;
        // The prompt starts empty so that the first click on confirm has something to refuse.
        GenerationInputs inputs = formInputs(models(), QString(), references());
        inputs.closeOnSubmit = true;
        inputs.submit = [&bodies](JSON body) { bodies << body; };
        auto *sheet = new GenerationSheet(&store, &images, inputs);
        connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
        QPointer<QObject> alive(sheet);
        sheet->open();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        GenerationForm *form = sheet->form();

        // An empty prompt fails and shows the prompt tab with the message.
        auto *confirm = find<QPushButton>(sheet, "generationConfirm");
        QTest::mouseClick(confirm, Qt::LeftButton);
        auto *error = find<ElidedLabel>(sheet, "generationError");
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("请填写提示词"));
        // A long failure of the service takes the line's place, cut after three lines.
        const QString longFailure = QStringLiteral("服务暂时无法处理这个请求，").repeated(40);
        store.setError(longFailure);
        QTRY_COMPARE(error->text(), longFailure);
        // The label keeps all 520 characters as its text; only the drawn lines are cut.
        QCOMPARE(error->lines(error->width()).size(), 3);
        QVERIFY(error->isElided(error->width()));
        store.setError(std::nullopt);
        QTRY_COMPARE(error->text(), QStringLiteral("请填写提示词"));

        // Typing reaches the form and its count.
        auto *editor = find<QPlainTextEdit>(sheet, "promptEditor");
        editor->setFocus();
        // The thumb and its skin tone are two code points and four UTF-16 units, but one visible
        // character. The count is therefore 3, where the string's size would give 6.
        editor->insertPlainText(QStringLiteral("雨夜👍🏽"));
        QCOMPARE(form->prompt(), QStringLiteral("雨夜👍🏽"));
        QCOMPARE(find<QLabel>(sheet, "promptCount")->text(), QStringLiteral("3 字符"));

        // A text field stores on finishing and shows what was stored.
        QTest::mouseClick(find<ChipTabs>(sheet, "generationTabs")->chip("parameters"), Qt::LeftButton);
        QCOMPARE(form->tab(), QStringLiteral("parameters"));
        auto *seconds = find<QLineEdit>(sheet, "field-seconds");
        QCOMPARE(seconds->text(), QStringLiteral("5"));
        seconds->setFocus();
        seconds->selectAll();
        // 1e1 is a number in exponent form. The form keeps 5 until Return, then stores 10 and
        // rewrites the field as plain 10.
        QTest::keyClicks(seconds, "1e1");
        QCOMPARE(form->options()[u"seconds"], JSON(5)); // not per keystroke
        QTest::keyClick(seconds, Qt::Key_Return);
        QCOMPARE(form->options()[u"seconds"], JSON(10));
        QCOMPARE(seconds->text(), QStringLiteral("10"));
        seconds->selectAll();
        // Text that is no number is not stored, and the field falls back to the stored 10.
        QTest::keyClicks(seconds, "abc");
        QTest::keyClick(seconds, Qt::Key_Return);
        QCOMPARE(seconds->text(), QStringLiteral("10"));

        // The option chooser sets the value through its row.
        QCoreApplication::processEvents(); // lays out the tab shown by the chip
        QTest::mouseClick(find<QAbstractButton>(sheet, "field-ratio"), Qt::LeftButton);
        auto *chooser = qobject_cast<ChoiceSheet *>(sheet->presenter()->current());
        QVERIFY(chooser);
        QCOMPARE(chooser->navigationTitle(), QStringLiteral("画面比例"));
        // Row 1 is the second option of the model's list, 9:16.
        QTest::mouseClick(chooser->rows().at(1), Qt::LeftButton);
        QCOMPARE(form->options()[u"ratio"], JSON("9:16"));
        QVERIFY(StoreFixture::waitFor([&] { return !sheet->presenter()->current(); }));
        // The form holds the value 9:16, while the row shows that option's label.
        QCOMPARE(find<QAbstractButton>(sheet, "field-ratio")->findChild<QLabel *>("fieldValue")->text(),
                 QStringLiteral("竖屏 9:16"));
        find<QAbstractButton>(sheet, "field-sound")->click();
        QCOMPARE(form->options()[u"sound"], JSON(true));

        // The references tab removes by position.
        QTest::mouseClick(find<ChipTabs>(sheet, "generationTabs")->chip("references"), Qt::LeftButton);
        QCoreApplication::processEvents();
        const QList<QPushButton *> removers = sheet->findChildren<QPushButton *>("removeReference");
        QCOMPARE(removers.size(), 2);
        QTest::mouseClick(removers.at(1), Qt::LeftButton);
        QCOMPARE(form->references().size(), 1);
        // The tab at index 2 carries the number of references left, here one of two.
        QCOMPARE(find<ChipTabs>(sheet, "generationTabs")->items().at(2).second, QStringLiteral("参考素材 · 1"));

        // Confirming hands over the body and closes.
        QTest::mouseClick(confirm, Qt::LeftButton);
        // A count of one also proves that the refused first click submitted nothing.
        QCOMPARE(bodies.size(), 1);
        // The typed seconds arrive as the number 10, not as text.
        QCOMPARE(bodies.first()[u"options"], JSON::parse(R"({"ratio": "9:16", "seconds": 10, "sound": true})"));
        QVERIFY(waitForDeletion(alive));
    }

    void screenshots_data()
    {
        QTest::addColumn<qreal>("factor");
        QTest::newRow("desktop text") << 1.0;
        QTest::newRow("half as large again") << 1.5;
    }

    // Saves six pictures for each text size, three tabs in two appearances. The sheet lives on the
    // stack here, so nothing is wired to delete it.
    void screenshots()
    {
        QFETCH(qreal, factor);
        ApplicationFont text(factor);
        Theme theme(std::make_unique<NoPreference>());
        StoreFixture fixture(QStringLiteral("T"));
        selectWorkspace(fixture);
        AppStore &store = fixture.store();
        RemoteImageLoader images;
        GenerationInputs inputs = formInputs(models(), QStringLiteral("雨夜，林岚撑伞走过长街，镜头缓慢推近。"), references());
        inputs.allowProjectMaterials = true;
        // Neither handler ever calls its completion, which is enough as no button is pressed.
        inputs.extract = [](QObject *, GenerationInputs::Completion) {};
        inputs.associate = [](QString, QObject *, GenerationInputs::Completion) {};
        GenerationSheet sheet(&store, &images, inputs);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        // m1 has the fields that give the parameters tab something to show.
        sheet.form()->chooseModel("m1");
        const QString size = factor > 1 ? QStringLiteral("-1.5x") : QString();
        for (const auto &[appearance, mode] : {std::pair{Appearance::light, "light"}, std::pair{Appearance::dark, "dark"}}) {
            theme.apply(appearance);
            for (const QString tab : {"prompt", "parameters", "references"}) {
                sheet.form()->setTab(tab);
                QTest::qWait(50);
                TestEnvironment::settleLayouts(); // restyled rows settle their layout before the picture
                // The suffix keeps the two sizes from overwriting each other:
                // generation-sheet-prompt-dark.png and generation-sheet-prompt-dark-1.5x.png.
                const QString path = TestEnvironment::outputDir()
                                     + QStringLiteral("/generation-sheet-%1-%2%3.png").arg(tab, mode, size);
                QVERIFY(sheet.grab().save(path));
                qInfo("saved %s", qPrintable(path));
            }
        }
    }
};

MIRAVEL_TEST_MAIN(TestGenerationSheet, QApplication)
#include "tst_GenerationSheet.moc"

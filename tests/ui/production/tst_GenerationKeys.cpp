#include "MaterialFixture.h"
#include "StoryboardFixture.h"

#include "support/AppTestMain.h"
#include "support/GenerationModels.h"
#include "support/TestEnvironment.h"
#include "support/TestPageContext.h"

#include "store/AppStore.h"
#include "store/InspirationStore.h"
#include "ui/inspiration/InspirationComposer.h"
#include "ui/inspiration/InspirationView.h"
#include "ui/kit/controls/ChipTabs.h"
#include "ui/kit/sheets/ChoiceSheet.h"
#include "ui/kit/sheets/SheetPresenter.h"
#include "ui/production/GenerationSheet.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

using namespace ProductionFixtures;

namespace {

// The creation screen with its composer in picture mode, signed in on workspace "t1".
struct CreationScreen {
    StoreFixture fixture{QStringLiteral("tok")};
    std::unique_ptr<TestPageContext> pages;
    std::unique_ptr<InspirationView> view;

    CreationScreen()
    {
        selectWorkspace(fixture);
        fixture.service().on("GET", QStringLiteral("models"), FakeReply::envelope(generationModels(QStringLiteral("图片模型"))));
        InspirationStore *state = fixture.store().inspiration();
        state->refresh();
        if (!StoreFixture::waitFor([state] { return !state->loading() && !state->models().obj(u"image").rows(u"list").isEmpty(); }))
            qFatal("the creation screen's models never came");
        pages = std::make_unique<TestPageContext>(&fixture.store());
        view = std::make_unique<InspirationView>(pages->context());
        view->resize(900, 800);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            qFatal("the creation screen never showed");
        view->composer()->setMode(QStringLiteral("image"));
        view->composer()->editor()->setPlainText(QStringLiteral("雨夜的街"));
    }
};

// A page that presents the generation sheet, on the loopback service: the storyboard page (a
// storyboard video), the material page (a material picture) or the creation screen (a picture
// of the open creation).
class GenerationPage final {
public:
    explicit GenerationPage(const QString &page)
    {
        const JSON accepted = JSON::object({{"taskStatus", "pending"}, {"versionId", "v9"}, {"taskId", "t9"}});
        if (page == u"inspiration") {
            m_creation = std::make_unique<CreationScreen>();
            m_path = QStringLiteral("workspace/open-gen/generate");
            service().on("POST", m_path,
                         FakeReply::envelope(JSON::object({{"conversationId", "c9"}, {"id", "g1"}, {"status", "pending"}})));
        } else if (page == u"storyboard") {
            m_storyboard = std::make_unique<StoryboardSetup>();
            m_storyboard->models = generationModels(QStringLiteral("视频模型"));
            m_path = QStringLiteral("workspace/storyboards/generate-video");
            service().on("POST", m_path, FakeReply::envelope(accepted));
            m_storyboard->open();
        } else {
            m_material = std::make_unique<MaterialSetup>();
            m_material->models = generationModels(QStringLiteral("图片模型"));
            m_path = QStringLiteral("workspace/materials/generate");
            service().on("POST", m_path, FakeReply::envelope(accepted));
            m_material->open();
        }
    }

    FakeService &service()
    {
        return m_creation ? m_creation->fixture.service()
               : m_storyboard ? m_storyboard->fixture.service()
                              : m_material->fixture.service();
    }
    AppStore &store() const
    {
        return m_creation ? m_creation->fixture.store() : m_storyboard ? m_storyboard->fixture.store() : m_material->fixture.store();
    }
    // The charged requests the service received.
    qsizetype generations() { return service().requestsTo(m_path).size(); }
    // No write on its way: a generation the sheet handed over has reached the service.
    bool settled() const { return !store().busy() && !store().inspiration()->busy(); }

    // Opens the sheet as the page's primary button does and gives it the keyboard.
    GenerationSheet *openSheet()
    {
        GenerationSheet *sheet = nullptr;
        if (m_creation) {
            m_creation->view->composer()->submit();
            sheet = m_creation->view->composer()->generationSheet();
        } else if (m_storyboard) {
            m_storyboard->view->openGeneration();
            sheet = m_storyboard->view->generationSheet();
        } else {
            m_material->view->openGeneration();
            sheet = m_material->view->generationSheet();
        }
        if (!sheet || !QTest::qWaitForWindowExposed(sheet))
            qFatal("no generation sheet");
        sheet->activateWindow();
        if (!QTest::qWaitFor([sheet] { return QApplication::activeWindow() == sheet; }))
            qFatal("the sheet never became active");
        return sheet;
    }

private:
    std::unique_ptr<CreationScreen> m_creation;
    std::unique_ptr<StoryboardSetup> m_storyboard;
    std::unique_ptr<MaterialSetup> m_material;
    QString m_path;
};

QString accessibleName(QWidget *widget)
{
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(widget);
    return node ? node->text(QAccessible::Name).trimmed() : QString();
}

// The names of the stops the key reaches from the focused widget, once round.
QStringList stopNames(QWidget *window, Qt::Key key)
{
    QStringList names;
    QWidget *first = QApplication::focusWidget();
    for (QWidget *at = first; at && window->isAncestorOf(at) && names.size() < 40;) {
        names << accessibleName(at);
        QTest::keyClick(at, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        at = QApplication::focusWidget();
        if (at == first)
            break;
    }
    return names;
}

// What each tab shows first.
QString tabContent(const QString &tab)
{
    return tab == u"parameters" ? QStringLiteral("field-ratio")
           : tab == u"references" ? QStringLiteral("upload-image")
                                  : QStringLiteral("promptEditor");
}

} // namespace

// The generation sheet by keyboard, as the storyboard page and the material page present it. Its
// confirmation spends the user's points, so only "确认生成" itself starts a generation; Tab goes
// the way it reads.
class TestGenerationKeys final : public QObject {
    Q_OBJECT

private slots:
    // Return or keypad Enter on a tab chip shows its tab, on a switch leaves it, on a choice row or
    // the model card opens its choice, in a field ends the entry (a new line in the prompt): none
    // of them sends a generation, and the sheet stays open; on "关闭" it closes the sheet. Space
    // works the chips and switches as before. With Shift, Ctrl, Alt or Shift+Ctrl held, Return and
    // Enter press nothing on any control, "确认生成" included; in the prompt Shift+Return still
    // makes a line. Counted: the charged requests the loopback service received.
    void onlyTheConfirmButtonGenerates_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("tab"); // shown when the key comes
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("generations");
        QTest::addColumn<bool>("open");
        struct Row {
            const char *control;
            const char *tab;
        };
        const Row quiet[] = {
            {"chip_prompt", "parameters"},
            {"chip_parameters", "prompt"},
            {"chip_parameters", "parameters"}, // the chip of the tab shown
            {"chip_references", "prompt"},
            {"field-sound", "parameters"}, // a switch, on
            {"field-fixed", "parameters"}, // a switch, off
            {"field-ratio", "parameters"}, // a choice row
            {"field-duration", "parameters"},
            {"promptEditor", "prompt"},
            {"modelCard", "prompt"},
        };
        // One of each kind of control, with the modifiers.
        const Row kinds[] = {
            {"chip_parameters", "prompt"}, {"field-sound", "parameters"}, {"field-ratio", "parameters"},
            {"field-duration", "parameters"}, {"promptEditor", "prompt"}, {"modelCard", "prompt"},
            {"generationClose", "prompt"}, {"generationConfirm", "prompt"},
        };
        const std::pair<Qt::KeyboardModifiers, const char *> held[] = {
            {Qt::ShiftModifier, "Shift+"},
            {Qt::ControlModifier, "Ctrl+"},
            {Qt::AltModifier, "Alt+"},
            {Qt::ShiftModifier | Qt::ControlModifier, "Shift+Ctrl+"},
        };
        const int plain = Qt::NoModifier;
        for (const char *page : {"storyboard", "material", "inspiration"}) {
            for (const auto &[key, keyName] : {std::pair{Qt::Key_Return, "Return"}, std::pair{Qt::Key_Enter, "Enter"}}) {
                for (const Row &row : quiet) {
                    QTest::addRow("%s, %s on %s, %s", page, row.control, row.tab, keyName)
                        << page << row.control << row.tab << int(key) << plain << 0 << true;
                }
                QTest::addRow("%s, generationClose, %s", page, keyName)
                    << page << "generationClose" << "prompt" << int(key) << plain << 0 << false;
                QTest::addRow("%s, generationConfirm, %s", page, keyName)
                    << page << "generationConfirm" << "prompt" << int(key) << plain << 1 << false;
                for (const auto &[modifiers, prefix] : held) {
                    for (const Row &row : kinds) {
                        QTest::addRow("%s, %s on %s, %s%s", page, row.control, row.tab, prefix, keyName)
                            << page << row.control << row.tab << int(key) << int(modifiers) << 0 << true;
                    }
                }
            }
            for (const char *control : {"chip_parameters", "field-sound", "field-fixed"}) {
                QTest::addRow("%s, %s, Space", page, control)
                    << page << control << (control == QByteArrayView("chip_parameters") ? "prompt" : "parameters")
                    << int(Qt::Key_Space) << plain << 0 << true;
            }
        }
    }
    void onlyTheConfirmButtonGenerates()
    {
        QFETCH(QString, page);
        QFETCH(QString, control);
        QFETCH(QString, tab);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        GenerationPage bench(page);
        QPointer<GenerationSheet> sheet = bench.openSheet();
        GenerationForm *form = sheet->form();
        form->setTab(tab);
        QCoreApplication::processEvents();
        auto *target = sheet->findChild<QWidget *>(control);
        QVERIFY2(target, qPrintable(control));
        target->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), target);
        auto *button = qobject_cast<QAbstractButton *>(target);
        const bool wasChecked = button && button->isChecked();
        if (auto *editor = qobject_cast<QPlainTextEdit *>(target))
            editor->moveCursor(QTextCursor::End);
        const QString prompt = form->prompt();

        const Qt::KeyboardModifiers held(modifiers);
        QTest::keyClick(target, Qt::Key(key), held | (key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier));
        QCoreApplication::processEvents();
        QFETCH(int, generations);
        if (generations)
            QVERIFY(StoreFixture::waitFor([&] { return bench.generations() >= generations; }));
        QVERIFY(StoreFixture::waitFor([&] { return bench.settled(); }));
        QCOMPARE(bench.generations(), generations);
        QFETCH(bool, open);
        if (!open) // the inspiration sheet closes once the service took the generation
            QVERIFY(StoreFixture::waitFor([&] { return !sheet || !sheet->isVisible(); }));
        QCOMPARE(sheet && sheet->isVisible(), open);
        if (!sheet || !sheet->isVisible())
            return;

        const bool pressed = held == Qt::NoModifier;
        auto *chooser = qobject_cast<ChoiceSheet *>(sheet->presenter()->current());
        if (control.startsWith(u"chip_")) {
            const QString chosen = pressed ? control.mid(int(qstrlen("chip_"))) : tab;
            QCOMPARE(form->tab(), chosen);
            QCOMPARE(button->isChecked(), pressed || wasChecked);
            QVERIFY(sheet->findChild<QWidget *>(tabContent(chosen))->isVisible());
        } else if (control == u"field-sound" || control == u"field-fixed") {
            const bool on = key == Qt::Key_Space ? !wasChecked : wasChecked;
            QCOMPARE(button->isChecked(), on);
            QCOMPARE(form->options().flag(control.mid(int(qstrlen("field-")))), on);
        } else if (control == u"field-ratio" || control == u"modelCard") {
            QCOMPARE(chooser != nullptr, pressed);
            if (chooser) {
                QCOMPARE(chooser->navigationTitle(), control == u"modelCard" ? QStringLiteral("选择生成模型") : QStringLiteral("画面比例"));
                chooser->reject();
            }
        } else if (control == u"promptEditor") {
            const bool newLine = held == Qt::NoModifier || held == Qt::ShiftModifier;
            QCOMPARE(form->prompt(), newLine ? prompt + u'\n' : prompt);
        }
        if (control != u"field-ratio" && control != u"modelCard")
            QVERIFY(!chooser);
    }

    // Tab goes the way the sheet reads: "关闭", the model card, the chips, the shown tab's controls
    // from top to bottom, then "确认生成", and round again; Shift+Tab the other way. The sheet opens
    // with the keyboard in the prompt.
    void tabFollowsTheReadingOrder_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QStringList>("stops");
        const QStringList storyboardTop{"关闭", "生成模型 视频模型 Pro", "提示词", "参数", "参考素材 · 1"};
        const QStringList materialTop{"关闭", "生成模型 图片模型 Pro", "提示词", "参数", "参考素材 · 0"};
        const QStringList parameters{"画面比例", "时长（秒）", "生成音效", "固定镜头"};
        QTest::newRow("storyboard, prompt") << "storyboard" << "prompt" << storyboardTop + QStringList{"提示词", "确认生成"};
        QTest::newRow("storyboard, parameters")
            << "storyboard" << "parameters" << storyboardTop + parameters + QStringList{"确认生成"};
        QTest::newRow("storyboard, references")
            << "storyboard" << "references"
            << storyboardTop + QStringList{"自动提取", "自动关联素材", "上传图片", "移除 素材m1", "从项目素材添加", "确认生成"};
        QTest::newRow("material, prompt") << "material" << "prompt" << materialTop + QStringList{"提示词", "确认生成"};
        QTest::newRow("material, parameters")
            << "material" << "parameters" << materialTop + parameters + QStringList{"确认生成"};
        QTest::newRow("material, references")
            << "material" << "references" << materialTop + QStringList{"上传图片", "确认生成"};
    }
    void tabFollowsTheReadingOrder()
    {
        QFETCH(QString, page);
        QFETCH(QString, tab);
        QFETCH(QStringList, stops);
        GenerationPage bench(page);
        GenerationSheet *sheet = bench.openSheet();
        QCOMPARE(QApplication::focusWidget(), sheet->findChild<QWidget *>(QStringLiteral("promptEditor")));

        sheet->findChild<ChipTabs *>(QStringLiteral("generationTabs"))->chip(tab)->click();
        QCoreApplication::processEvents();
        sheet->findChild<QWidget *>(QStringLiteral("generationClose"))->setFocus(Qt::TabFocusReason);
        const QString arrow = QStringLiteral(" → ");
        QCOMPARE(stopNames(sheet, Qt::Key_Tab).join(arrow), stops.join(arrow));
        QStringList back{stops.first()};
        for (qsizetype i = stops.size() - 1; i > 0; --i)
            back << stops.at(i);
        QCOMPARE(stopNames(sheet, Qt::Key_Backtab).join(arrow), back.join(arrow));
        QCOMPARE(bench.generations(), 0);
    }
};

MIRAVEL_APP_TEST_MAIN(TestGenerationKeys)
#include "tst_GenerationKeys.moc"

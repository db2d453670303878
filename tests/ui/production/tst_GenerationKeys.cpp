#include "MaterialFixture.h"
#include "StoryboardFixture.h"

#include "support/GenerationModels.h"
#include "support/TestEnvironment.h"

#include "store/AppStore.h"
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

// A page that presents the generation sheet, on the loopback service: the storyboard page (a
// storyboard video) or the material page (a material picture).
class GenerationPage final {
public:
    explicit GenerationPage(const QString &page)
    {
        const JSON accepted = JSON::object({{"taskStatus", "pending"}, {"versionId", "v9"}, {"taskId", "t9"}});
        if (page == u"storyboard") {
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

    FakeService &service() { return m_storyboard ? m_storyboard->fixture.service() : m_material->fixture.service(); }
    AppStore &store() const { return m_storyboard ? m_storyboard->fixture.store() : m_material->fixture.store(); }
    // The charged requests the service received.
    qsizetype generations() { return service().requestsTo(m_path).size(); }

    // Opens the sheet as the page's primary button does and gives it the keyboard.
    GenerationSheet *openSheet()
    {
        if (m_storyboard)
            m_storyboard->view->openGeneration();
        else
            m_material->view->openGeneration();
        GenerationSheet *sheet = m_storyboard ? m_storyboard->view->generationSheet() : m_material->view->generationSheet();
        if (!sheet || !QTest::qWaitForWindowExposed(sheet))
            qFatal("no generation sheet");
        sheet->activateWindow();
        if (!QTest::qWaitFor([sheet] { return QApplication::activeWindow() == sheet; }))
            qFatal("the sheet never became active");
        return sheet;
    }

private:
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
    // Return or keypad Enter on a tab chip shows its tab, on a switch leaves it, on a choice row
    // opens its choice, in a field ends the entry (a new line in the prompt): none of them sends a
    // generation, and the sheet stays open. Space works the chips and switches as before.
    void onlyTheConfirmButtonGenerates_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("tab"); // shown when the key comes
        QTest::addColumn<int>("key");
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
        };
        for (const char *page : {"storyboard", "material"}) {
            for (const auto &[key, keyName] : {std::pair{Qt::Key_Return, "Return"}, std::pair{Qt::Key_Enter, "Enter"}}) {
                for (const Row &row : quiet) {
                    QTest::addRow("%s, %s on %s, %s", page, row.control, row.tab, keyName)
                        << page << row.control << row.tab << int(key) << 0 << true;
                }
                QTest::addRow("%s, generationConfirm, %s", page, keyName)
                    << page << "generationConfirm" << "prompt" << int(key) << 1 << false;
            }
            for (const char *control : {"chip_parameters", "field-sound", "field-fixed"}) {
                QTest::addRow("%s, %s, Space", page, control)
                    << page << control << (control == QByteArrayView("chip_parameters") ? "prompt" : "parameters")
                    << int(Qt::Key_Space) << 0 << true;
            }
        }
    }
    void onlyTheConfirmButtonGenerates()
    {
        QFETCH(QString, page);
        QFETCH(QString, control);
        QFETCH(QString, tab);
        QFETCH(int, key);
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

        QTest::keyClick(target, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCoreApplication::processEvents();
        QFETCH(int, generations);
        if (generations)
            QVERIFY(StoreFixture::waitFor([&] { return bench.generations() >= generations; }));
        QVERIFY(StoreFixture::waitFor([&] { return !bench.store().busy(); }));
        QCOMPARE(bench.generations(), generations);
        QTEST(sheet && sheet->isVisible(), "open");
        if (!sheet || !sheet->isVisible())
            return;

        if (control.startsWith(u"chip_")) {
            const QString chosen = control.mid(int(qstrlen("chip_")));
            QCOMPARE(form->tab(), chosen);
            QVERIFY(button->isChecked());
            QVERIFY(sheet->findChild<QWidget *>(tabContent(chosen))->isVisible());
        } else if (control == u"field-sound" || control == u"field-fixed") {
            const bool on = key == Qt::Key_Space ? !wasChecked : wasChecked;
            QCOMPARE(button->isChecked(), on);
            QCOMPARE(form->options().flag(control.mid(int(qstrlen("field-")))), on);
        } else if (control == u"field-ratio") {
            auto *chooser = qobject_cast<ChoiceSheet *>(sheet->presenter()->current());
            QVERIFY(chooser);
            QCOMPARE(chooser->navigationTitle(), QStringLiteral("画面比例"));
            chooser->reject();
        } else if (control == u"promptEditor") {
            QCOMPARE(form->prompt(), prompt + u'\n');
        }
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

MIRAVEL_TEST_MAIN(TestGenerationKeys, QApplication)
#include "tst_GenerationKeys.moc"

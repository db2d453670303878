#include "support/AppTestMain.h"
#include "support/RunSync.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include "store/AppStore.h"
#include "store/InspirationStore.h"
#include "ui/inspiration/AgentOptionsSheet.h"
#include "ui/inspiration/AssetDetailSheet.h"
#include "ui/inspiration/InspirationHistorySheet.h"
#include "ui/kit/media/RemoteImageLoader.h"
#include "ui/kit/sheets/ChoiceSheet.h"
#include "ui/kit/sheets/ConfirmationAlert.h"
#include "ui/kit/sheets/FormSheet.h"
#include "ui/kit/sheets/MaterialPickerSheet.h"
#include "ui/kit/sheets/NativeForm.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/theme/Theme.h"
#include "ui/production/GenerationSheet.h"
#include "ui/projects/ProjectModelsSheet.h"
#include "ui/projects/ProjectOptionFields.h"
#include "ui/shell/ErrorAlert.h"
#include "ui/shell/LoginView.h"
#include "ui/shell/TeamsSheet.h"
#include "ui/shell/settings/ConnectionSettings.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTest>

#include <memory>

namespace {

const QString otherAPI = QStringLiteral("https://other.example/api");

JSON generationModel()
{
    return JSON::parse(R"({"id": "m1", "name": "视频模型 Pro", "generationConfig": {
        "fields": [{"key": "seconds", "label": "时长（秒）", "default": 5}]}})");
}

GenerationInputs generationInputs(std::function<void(JSON)> submit)
{
    GenerationInputs inputs;
    inputs.models = {generationModel(), JSON::object({{"id", "m2"}, {"name", "视频模型 Lite"}})};
    inputs.initialPrompt = QStringLiteral("雨夜，街灯下的重逢");
    inputs.closeOnSubmit = true;
    inputs.submit = std::move(submit);
    return inputs;
}

const QString assetPrompt = QStringLiteral("雨夜，街灯下的重逢，镜头缓缓推近。");
const QString teamListPath = QStringLiteral("team/list");
const QString conversationsPath = QStringLiteral("workspace/open-gen/conversations");

// A save that hands the file over at once.
QCoro::Task<QUrl> countedSave(int *count)
{
    ++*count;
    co_return QUrl();
}

// Every sheet of the table over one host, with the count of what it handed over.
class Bench final {
public:
    // `token`: signed in with it (empty: signed out).
    explicit Bench(const QString &token = {}) : m_fixture(std::make_unique<StoreFixture>(token)) {}

    // Opens the named sheet and waits until it has the keyboard.
    SheetDialog *open(const QString &name)
    {
        AppStore *store = &m_fixture->store();
        const auto count = [this](auto &&...) { ++handedOver; };
        if (name == u"connection") {
            // The sign-in screen's connection sheet: its host is the sign-in screen itself.
            m_host = std::make_unique<LoginView>(store);
        } else {
            m_host = std::make_unique<QWidget>();
        }
        m_host->resize(900, 760);
        m_host->show();
        if (!QTest::qWaitForWindowActive(m_host.get()))
            qFatal("the host window never became active");
        SheetDialog *sheet = nullptr;
        if (name == u"visual") {
            // A choice the form starts without.
            NativeForm form;
            form.title = QStringLiteral("视觉设置");
            form.confirmLabel = QStringLiteral("保存");
            FormField style;
            style.key = QStringLiteral("styleId");
            style.label = QStringLiteral("画面风格");
            style.required = true;
            style.choices = {{"a", "写实"}, {"b", "动漫"}};
            form.fields = {style};
            form.submit = count;
            sheet = new FormSheet(form, m_host.get());
        } else if (name == u"asset image" || name == u"asset video") {
            const JSON asset = JSON::object({{"id", "a1"},
                                             {"type", name == u"asset video" ? "video" : "image"},
                                             {"title", "雨夜"},
                                             {"prompt", JSON(assetPrompt)}});
            sheet = new AssetDetailSheet(asset, &m_images, count, m_host.get(),
                                         [this](QString, bool) { return countedSave(&handedOver); });
        } else if (name == u"teams") {
            sheet = new TeamsSheet(store, m_host.get());
        } else if (name == u"history") {
            sheet = new InspirationHistorySheet(store->inspiration(), {}, m_host.get());
        } else if (name == u"form") {
            NativeForm form;
            form.title = QStringLiteral("重命名");
            form.confirmLabel = QStringLiteral("保存");
            FormField field;
            field.key = QStringLiteral("name");
            field.label = QStringLiteral("名称");
            field.initial = QStringLiteral("第一集");
            field.required = true;
            FormField ratio;
            ratio.key = QStringLiteral("ratio");
            ratio.label = QStringLiteral("画面比例");
            ratio.initial = QStringLiteral("9:16");
            ratio.choices = {{"9:16", "竖屏"}, {"16:9", "横屏"}};
            form.fields = {field, ratio};
            form.submit = count;
            sheet = new FormSheet(form, m_host.get());
        } else if (name == u"new project") {
            NativeForm form = newProjectForm(projectOptions());
            form.submit = count;
            sheet = new FormSheet(form, m_host.get());
        } else if (name == u"nickname") {
            NativeForm form;
            form.title = QStringLiteral("修改昵称");
            form.confirmLabel = QStringLiteral("保存");
            FormField field;
            field.key = QStringLiteral("nickname");
            field.label = QStringLiteral("昵称");
            field.required = true;
            form.fields = {field};
            form.submit = count;
            sheet = new FormSheet(form, m_host.get());
        } else if (name == u"episode") {
            // A multi-line field first, then a number: the edit forms of a project's settings.
            NativeForm form;
            form.title = QStringLiteral("编辑剧集");
            form.message = QStringLiteral("修改后立即生效。");
            form.confirmLabel = QStringLiteral("保存");
            FormField summary;
            summary.key = QStringLiteral("summary");
            summary.label = QStringLiteral("剧情简介");
            summary.multiline = true;
            summary.required = true;
            FormField length;
            length.key = QStringLiteral("length");
            length.label = QStringLiteral("时长");
            length.number = true;
            form.fields = {summary, length};
            form.submit = count;
            sheet = new FormSheet(form, m_host.get());
        } else if (name == u"choice") {
            sheet = new ChoiceSheet(QStringLiteral("画面比例"), {{"16:9", "横屏"}, {"9:16", "竖屏"}}, QStringLiteral("9:16"),
                                    std::nullopt, [this](QString key) {
                                        ++handedOver;
                                        picked = key;
                                    },
                                    m_host.get());
        } else if (name == u"materials") {
            const JSON material = JSON::object({{"id", "r1"}, {"name", "林岚"}, {"type", "roles"}});
            sheet = new MaterialPickerSheet(QStringLiteral("选择素材"), {material}, {QStringLiteral("r1")}, count,
                                            &m_images, m_host.get());
        } else if (name == u"generation") {
            sheet = new GenerationSheet(store, &m_images, generationInputs(count), m_host.get());
        } else if (name == u"agent options") {
            sheet = new AgentOptionsSheet(JSON::object(), {}, JSON::object(), count, m_host.get());
        } else if (name == u"project models") {
            const JSON models = JSON::array({JSON::object({{"id", "1"}, {"type", "llm"}, {"name", "文本A"}}),
                                             JSON::object({{"id", "2"}, {"type", "image"}, {"name", "图片A"}}),
                                             JSON::object({{"id", "3"}, {"type", "video"}, {"name", "视频A"}})});
            const JSON project = JSON::object(
                {{"projectModels", JSON::object({{"list", models}})},
                 {"modelPreset", JSON::object({{"llmModelId", "1"}, {"imageModelId", "2"}, {"videoModelId", "3"}})}});
            sheet = new ProjectModelsSheet(store, project, count, m_host.get());
        } else if (name == u"connection") {
            QObject::connect(store, &AppStore::apiURLChanged, store, [this] { ++handedOver; });
            QTest::mouseClick(m_host->findChild<QPushButton *>(QStringLiteral("connectionSettingsLink")), Qt::LeftButton);
            sheet = m_host->findChild<SheetDialog *>(QStringLiteral("connectionSheet"));
            sheet->findChild<ConnectionSettings *>()->apiField()->setText(otherAPI);
        }
        if (!sheet->isVisible())
            sheet->open();
        activate(sheet);
        return sheet;
    }

    // A window-modal alert over the host: "alert", the confirmation screens ask for before a
    // weighty action (counted: the action), or "error alert", an error told (counted: dismissed).
    QMessageBox *openAlert(const QString &kind = QStringLiteral("alert"))
    {
        m_host = std::make_unique<QWidget>();
        m_host->resize(900, 760);
        m_host->show();
        if (!QTest::qWaitForWindowActive(m_host.get()))
            qFatal("the host window never became active");
        if (kind == u"error alert") {
            m_error = std::make_unique<ErrorAlert>(m_host.get());
            QObject::connect(m_error.get(), &ErrorAlert::dismissed, m_error.get(), [this] { ++handedOver; });
            m_error->setError(QStringLiteral("请输入有效的手机号"));
        } else {
            m_alert = std::make_unique<ConfirmationAlert>(m_host.get());
            ConfirmRequest request;
            request.title = QStringLiteral("删除项目");
            request.message = QStringLiteral("删除后无法恢复。");
            request.confirmLabel = QStringLiteral("删除");
            request.destructive = true;
            request.action = [this] { ++handedOver; };
            m_alert->present(request, {});
        }
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            qFatal("no alert");
        activate(box);
        return box;
    }

    AppStore &store() const { return m_fixture->store(); }
    FakeService &service() const { return m_fixture->service(); }

    // A signed-in store whose list of the named sheet ("teams" or "history") is asked for and
    // held: its rows come when releaseRows() answers. The selected workspace is the second.
    void holdRows(const QString &sheet)
    {
        m_fixture->answerWorkspaceLoads();
        m_fixture->settings().setValue(QStringLiteral("team"), QStringLiteral("t2"));
        if (sheet == u"teams") {
            service().on("GET", teamListPath, FakeReply::held());
            return;
        }
        service().on("GET", conversationsPath, FakeReply::held());
        service().enqueue("GET", teamListPath, FakeReply::envelope(JSON::object({{"list", teams()}})));
        runSync(store().reloadTeams());
    }
    bool rowsAsked(const QString &sheet) const
    {
        return StoreFixture::waitFor([this, sheet] {
            return service().requestsTo(sheet == u"teams" ? teamListPath : conversationsPath).size() == 1
                   && service().heldCount() == 1;
        });
    }
    void releaseRows(const QString &sheet)
    {
        const JSON conversations = JSON::array({JSON::object({{"id", "c1"}, {"title", "雨夜"}, {"updatedAt", "2024-03-02"}}),
                                                JSON::object({{"id", "c2"}, {"title", "重逢"}, {"updatedAt", "2024-03-01"}})});
        service().release(sheet == u"teams" ? FakeReply::envelope(JSON::object({{"list", teams()}}))
                                            : FakeReply::envelope(JSON::object({{"list", conversations}, {"hasMore", true}})));
    }

    // The sheet has the keyboard, as a newly shown dialog has on a desktop. (A window's
    // transient child reads as active with it, so waiting for the sheet itself is not enough.)
    static void activate(QWidget *sheet)
    {
        sheet->activateWindow();
        if (!QTest::qWaitFor([sheet] { return QApplication::activeWindow() == sheet; }))
            qFatal("the sheet never became active");
    }

    int handedOver = 0;
    QString picked;

private:
    std::unique_ptr<StoreFixture> m_fixture;
    RemoteImageLoader m_images;
    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<ConfirmationAlert> m_alert;
    std::unique_ptr<ErrorAlert> m_error;

    static JSON teams()
    {
        return JSON::array({JSON::object({{"id", "t1"}, {"name", "Alpha"}}), JSON::object({{"id", "t2"}, {"name", "Beta"}})});
    }

    static JSON projectOptions()
    {
        return JSON::object(
            {{"styles", JSON::array({JSON::object({{"id", 3}, {"label", "写实"}}), JSON::object({{"id", 5}, {"label", "动漫"}})})},
             {"ratio", JSON::array({JSON::object({{"value", "9:16"}, {"label", "竖屏"}}),
                                    JSON::object({{"value", "16:9"}, {"label", "横屏"}})})}});
    }
};

// The focus stops Tab reaches from the focused widget, once round, in order.
QList<QWidget *> tabStops(QWidget *window)
{
    QList<QWidget *> stops;
    QWidget *first = QApplication::focusWidget();
    for (QWidget *at = first; at && window->isAncestorOf(at) && stops.size() < 40;) {
        stops << at;
        QTest::keyClick(at, Qt::Key_Tab);
        at = QApplication::focusWidget();
        if (at == first)
            break;
    }
    return stops;
}

QString accessibleName(QWidget *widget)
{
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(widget);
    return node ? node->text(QAccessible::Name).trimmed() : QString();
}

QString description(QWidget *widget)
{
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(widget);
    return node ? node->text(QAccessible::Description) : QString();
}

QString describe(QWidget *widget)
{
    return QString::fromLatin1(widget->metaObject()->className()) + u'#' + widget->objectName();
}

// Where a key typed now goes: the sheet's focused widget, else the sheet.
QWidget *keyTarget(QWidget *sheet)
{
    QWidget *focus = QApplication::focusWidget();
    return focus && (focus == sheet || sheet->isAncestorOf(focus)) ? focus : sheet;
}

} // namespace

class SheetKeysTest final : public QObject {
    Q_OBJECT

private slots:
    // Return confirms a sheet from a field or its confirming button (once, however fast the
    // second Return comes), Escape cancels it without handing anything over.
    void returnConfirmsEscapeCancels_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("handedOver");
        QTest::addColumn<int>("result");
        const int accepted = QDialog::Accepted;
        const int rejected = QDialog::Rejected;
        for (const char *sheet : {"form", "choice", "materials", "generation", "agent options", "project models",
                                  "connection"}) {
            QTest::addRow("%s, Return", sheet) << sheet << int(Qt::Key_Return) << 1 << accepted;
            QTest::addRow("%s, Escape", sheet) << sheet << int(Qt::Key_Escape) << 0 << rejected;
        }
        QTest::addRow("form, Enter") << "form" << int(Qt::Key_Enter) << 1 << accepted;
    }
    void returnConfirmsEscapeCancels()
    {
        QFETCH(QString, sheet);
        QFETCH(int, key);
        Bench bench;
        QPointer<SheetDialog> dialog = bench.open(sheet);
        if (key != Qt::Key_Escape && !qobject_cast<QLineEdit *>(QApplication::focusWidget())) {
            // A sheet that opens on a button of its own or a multi-line field: Return there
            // presses that button or breaks the line, so it goes to the confirming button.
            const QMap<QString, QString> confirming{{"choice", "choice_9:16"},
                                                    {"generation", "generationConfirm"},
                                                    {"agent options", "saveAgentOptions"},
                                                    {"project models", "saveModels"}};
            dialog->findChild<QWidget *>(confirming.value(sheet))->setFocus(Qt::TabFocusReason);
        }
        QTest::keyClick(keyTarget(dialog), Qt::Key(key));
        QTest::keyClick(keyTarget(dialog), Qt::Key(key)); // a double press hands over once
        QCoreApplication::processEvents();
        QTEST(bench.handedOver, "handedOver");
        QVERIFY(dialog);
        QVERIFY(!dialog->isVisible());
        QTEST(dialog->result(), "result");
        if (sheet == u"choice")
            QCOMPARE(bench.picked, key == Qt::Key_Escape ? QString() : QStringLiteral("9:16"));
        if (sheet == u"connection")
            QCOMPARE(bench.store().apiURL() == otherAPI, key != Qt::Key_Escape);
    }

    // A field's own Return (a line of the form) confirms like any other; a disabled confirming
    // button takes no Return.
    void returnInAFormFieldConfirms()
    {
        Bench bench;
        auto *sheet = bench.open(QStringLiteral("form"));
        auto *field = sheet->findChild<QLineEdit *>(QStringLiteral("field_name"));
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("  "));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(bench.handedOver, 0); // refused: required
        QVERIFY(sheet->isVisible());
        static_cast<FormSheet *>(sheet)->setBusy(true);
        field->selectAll();
        QTest::keyClicks(field, "Ep 2");
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(bench.handedOver, 0);
        static_cast<FormSheet *>(sheet)->setBusy(false);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(bench.handedOver, 1);
        QVERIFY(!sheet->isVisible());
    }

    // Return in one of the generation's option fields stores the value and starts nothing: the
    // generation costs points and is confirmed only on purpose.
    void returnInAnOptionFieldDoesNotGenerate()
    {
        Bench bench;
        auto *sheet = bench.open(QStringLiteral("generation"));
        auto *seconds = sheet->findChild<QLineEdit *>(QStringLiteral("field-seconds"));
        QVERIFY(seconds);
        seconds->setFocus();
        seconds->selectAll();
        QTest::keyClicks(seconds, "8");
        QTest::keyClick(seconds, Qt::Key_Return);
        QCOMPARE(seconds->text(), QStringLiteral("8"));
        QCOMPARE(bench.handedOver, 0);
        QVERIFY(sheet->isVisible());
    }

    // Return or keypad Enter on a focused button presses that button, wherever the sheet's
    // default button is; on a tab chip it shows the chip's tab and the sheet stays open; in a
    // field or on another selection control (a radio, a checkable card) it confirms the sheet,
    // unless confirming spends points (the generation). With Shift, Ctrl, Alt or Shift+Ctrl held
    // the same keys press nothing and confirm nothing: a multi-line field makes a line of
    // Shift+Return, as of Return. The focus went round the sheet once before, so every button
    // has held it. Counted: what the sheet handed over (its screen's write).
    void returnPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("handedOver");
        QTest::addColumn<bool>("open");
        struct Row {
            const char *sheet;
            const char *control;
            int handedOver;
            bool open;
        };
        const Row rows[] = {
            {"form", "sheetCancel", 0, false},
            {"form", "sheetConfirm", 1, false},
            {"form", "field_name", 1, false},
            {"form", "choice_ratio_16:9", 1, false},
            {"new project", "sheetCancel", 0, false},
            {"new project", "sheetConfirm", 1, false},
            {"new project", "field_name", 1, false},
            {"nickname", "sheetCancel", 0, false},
            {"nickname", "sheetConfirm", 1, false},
            {"nickname", "field_nickname", 1, false},
            {"episode", "sheetCancel", 0, false},
            {"episode", "field_summary", 0, true}, // a new line
            {"episode", "field_length", 1, false},
            {"choice", "sheetCancel", 0, false},
            {"choice", "choice_16:9", 1, false},
            {"choice", "choice_9:16", 1, false},
            {"materials", "sheetCancel", 0, false},
            {"materials", "materialConfirm", 1, false},
            {"materials", "materialClear", 0, true},
            {"materials", "materialSearch", 1, false},
            {"materials", "chip_roles", 0, true}, // shows the roles
            {"materials", "material_r1", 1, false},
            {"generation", "generationClose", 0, false},
            {"generation", "generationConfirm", 1, false},
            {"generation", "modelCard", 0, true}, // opens the choice of model
            {"generation", "chip_parameters", 0, true}, // shows the parameters
            {"generation", "promptEditor", 0, true}, // a new line
            {"generation", "field-seconds", 0, true}, // keeps the value
            {"agent options", "sheetCancel", 0, false},
            {"agent options", "saveAgentOptions", 1, false},
            {"project models", "sheetCancel", 0, false},
            {"project models", "saveModels", 1, false},
            {"project models", "modelRow_llm", 0, true}, // opens the choice of model
            {"connection", "cancelConnection", 0, false},
            {"connection", "saveConnection", 1, false},
            {"connection", "apiField", 1, false},
            {"alert", "cancel", 0, false},
            {"alert", "confirm", 1, false},
            {"error alert", "errorAlertButton", 1, false},
            {"asset image", "closeButton", 0, false},
            {"asset image", "downloadButton", 1, true},
            {"asset image", "reuseButton", 1, true}, // the host closes it, with the reference taken
            {"asset image", "assetPrompt", 0, true}, // a text to read: no button of its own
            {"asset video", "closeButton", 0, false},
        };
        const std::pair<Qt::KeyboardModifiers, const char *> held[] = {
            {Qt::NoModifier, ""},
            {Qt::ShiftModifier, "Shift+"},
            {Qt::ControlModifier, "Ctrl+"},
            {Qt::AltModifier, "Alt+"},
            {Qt::ShiftModifier | Qt::ControlModifier, "Shift+Ctrl+"},
        };
        for (const Row &row : rows) {
            for (const auto &[modifiers, prefix] : held) {
                for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
                    const bool plain = modifiers == Qt::NoModifier;
                    QTest::addRow("%s, %s, %s%s", row.sheet, row.control, prefix, key == Qt::Key_Return ? "Return" : "Enter")
                        << row.sheet << row.control << key << int(modifiers) << (plain ? row.handedOver : 0)
                        << (plain ? row.open : true);
                }
            }
        }
    }
    void returnPressesTheFocusedButton()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Bench bench;
        QPointer<QDialog> dialog = sheet.endsWith(u"alert") ? static_cast<QDialog *>(bench.openAlert(sheet))
                                                            : static_cast<QDialog *>(bench.open(sheet));
        if (auto *form = qobject_cast<FormSheet *>(dialog.data())) {
            // A form the user filled in, ready to be confirmed.
            for (const FormField &field : form->form().fields) {
                if (form->value(field.key).isEmpty()) {
                    QWidget *editor = form->findChild<QWidget *>(QStringLiteral("field_") + field.key);
                    editor->setFocus();
                    QTest::keyClicks(editor, field.number ? QStringLiteral("12") : QStringLiteral("Rain"));
                }
            }
        }
        auto *target = dialog->findChild<QWidget *>(control);
        QVERIFY2(target, qPrintable(control));
        tabStops(dialog);
        target->setFocus(Qt::TabFocusReason);
        QVERIFY2(QApplication::focusWidget() == target,
                 qPrintable(QStringLiteral("focus on %1, active %2").arg(QApplication::focusWidget() ? describe(QApplication::focusWidget()) : QStringLiteral("nothing"), QApplication::activeWindow() ? describe(QApplication::activeWindow()) : QStringLiteral("none"))));
        auto *button = qobject_cast<QAbstractButton *>(target);
        const bool wasChecked = button && button->isChecked();
        auto *multiLine = qobject_cast<QPlainTextEdit *>(target);
        if (multiLine)
            multiLine->moveCursor(QTextCursor::End);
        const QString text = multiLine ? multiLine->toPlainText() : QString();
        const Qt::KeyboardModifiers held(modifiers);
        QTest::keyClick(target, Qt::Key(key), held | (key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier));
        QCoreApplication::processEvents();
        QTEST(bench.handedOver, "handedOver");
        const bool shown = dialog && dialog->isVisible();
        QTEST(shown, "open");
        if (control.startsWith(u"chip_"))
            QCOMPARE(button->isChecked(), held == Qt::NoModifier || wasChecked);
        if (multiLine) {
            const bool newLine = held == Qt::NoModifier || held == Qt::ShiftModifier;
            QCOMPARE(multiLine->toPlainText(), newLine ? text + u'\n' : text);
        }
        if (sheet == u"choice" && bench.handedOver)
            QCOMPARE(bench.picked, control.mid(int(qstrlen("choice_"))));
        if (sheet == u"connection")
            QCOMPARE(bench.store().apiURL() == otherAPI, bench.handedOver == 1);
    }

    // Every sheet and alert, keyed as a keyboard user keys it: Tab to each stop in turn, and there
    // Return and keypad Enter with Shift or Ctrl held; then, from each stop of a sheet opened
    // afresh, Escape. A modified key hands nothing over and leaves the sheet open with the focus
    // in it; Escape closes it, handing nothing over (an error alert's one answer is its dismissal).
    void everyStopTakesModifiedKeysAndEscape_data()
    {
        QTest::addColumn<QString>("sheet");
        for (const char *sheet : {"form", "new project", "nickname", "episode", "visual", "choice", "materials",
                                  "generation", "agent options", "project models", "connection", "asset image",
                                  "asset video", "teams", "history", "alert", "error alert"})
            QTest::newRow(sheet) << QString::fromLatin1(sheet);
    }

    void everyStopTakesModifiedKeysAndEscape()
    {
        QFETCH(QString, sheet);
        const auto open = [&sheet](Bench &bench) {
            return QPointer<QDialog>(sheet.endsWith(u"alert") ? static_cast<QDialog *>(bench.openAlert(sheet))
                                                             : static_cast<QDialog *>(bench.open(sheet)));
        };
        int stops = 0;
        {
            Bench bench;
            const QPointer<QDialog> dialog = open(bench);
            stops = int(tabStops(dialog).size());
            QVERIFY(stops > 0);
            for (int stop = 0; stop < stops; ++stop) {
                QWidget *at = keyTarget(dialog);
                const QString name = describe(at);
                for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
                    for (const Qt::KeyboardModifiers held : {Qt::KeyboardModifiers(Qt::ShiftModifier),
                                                             Qt::KeyboardModifiers(Qt::ControlModifier)}) {
                        QTest::keyClick(keyTarget(dialog), key, held | (key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier));
                        QCoreApplication::processEvents();
                        QVERIFY2(bench.handedOver == 0, qPrintable(name));
                        QVERIFY2(dialog && dialog->isVisible(), qPrintable(name));
                        QWidget *focus = QApplication::focusWidget();
                        QVERIFY2(focus && (focus == dialog || dialog->isAncestorOf(focus)), qPrintable(name));
                    }
                }
                QTest::keyClick(keyTarget(dialog), Qt::Key_Tab);
            }
        }
        for (int stop = 0; stop < stops; ++stop) {
            Bench bench;
            const QPointer<QDialog> dialog = open(bench);
            for (int tab = 0; tab < stop; ++tab)
                QTest::keyClick(keyTarget(dialog), Qt::Key_Tab);
            const QString name = describe(keyTarget(dialog));
            QTest::keyClick(keyTarget(dialog), Qt::Key_Escape);
            QCoreApplication::processEvents();
            QVERIFY2(bench.handedOver == (sheet == u"error alert" ? 1 : 0), qPrintable(name));
            QVERIFY2(!dialog || !dialog->isVisible(), qPrintable(name));
        }
    }

    // A dialog's default button is the one it chose, or none, wherever the focus goes: Tab takes
    // it round every stop once and back, and at each stop the default is still that one.
    void focusMakesNoButtonTheDefault_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("chosen"); // the default button's name, "" for none
        QTest::newRow("rename") << "form" << "sheetConfirm";
        QTest::newRow("new project") << "new project" << "sheetConfirm";
        QTest::newRow("multi-line, then a number") << "episode" << "sheetConfirm";
        QTest::newRow("a choice, none chosen") << "visual" << "sheetConfirm";
        QTest::newRow("choice") << "choice" << "choice_9:16";
        QTest::newRow("material picker") << "materials" << "materialConfirm";
        QTest::newRow("generation") << "generation" << "generationConfirm";
        QTest::newRow("agent options") << "agent options" << "saveAgentOptions";
        QTest::newRow("project models") << "project models" << "saveModels";
        QTest::newRow("connection") << "connection" << "saveConnection";
        QTest::newRow("asset detail, a picture") << "asset image" << "";
        QTest::newRow("asset detail, a video") << "asset video" << "";
        QTest::newRow("workspaces") << "teams" << "";
        QTest::newRow("confirmation") << "alert" << "cancel";
        QTest::newRow("error") << "error alert" << "errorAlertButton";
    }
    void focusMakesNoButtonTheDefault()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, chosen);
        Bench bench;
        QDialog *dialog = sheet.endsWith(u"alert") ? static_cast<QDialog *>(bench.openAlert(sheet))
                                                   : static_cast<QDialog *>(bench.open(sheet));
        const auto defaults = [dialog] {
            QStringList names;
            for (const QPushButton *button : dialog->findChildren<QPushButton *>()) {
                if (button->isDefault())
                    names << button->objectName();
            }
            return names.join(u", ");
        };
        QStringList wrong;
        const auto check = [&] {
            if (defaults() != chosen)
                wrong << describe(QApplication::focusWidget()) + QStringLiteral(": ") + defaults();
        };
        check();
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            QWidget *first = QApplication::focusWidget();
            for (int stops = 0; stops < 40; ++stops) {
                QTest::keyClick(keyTarget(dialog), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
                check();
                if (QApplication::focusWidget() == first)
                    break;
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u"; ")));
    }

    // A sheet opens with the keyboard in its first field, so typing at once lands there; its
    // scroll area is no Tab stop; a refused confirmation leaves the focus in the field at fault.
    void focusFollowsTheFields_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("refused"); // emptied before confirming
        QTest::addColumn<QString>("atFault");
        QTest::newRow("rename") << "form" << "field_name" << "name" << "field_name";
        QTest::newRow("new project") << "new project" << "field_name" << "name" << "field_name";
        QTest::newRow("nickname") << "nickname" << "field_nickname" << "nickname" << "field_nickname";
        QTest::newRow("multi-line, then a number") << "episode" << "field_summary" << "length" << "field_length";
        QTest::newRow("material picker") << "materials" << "materialSearch" << "" << "";
        QTest::newRow("generation") << "generation" << "promptEditor" << "" << "";
        QTest::newRow("choice: the current one") << "choice" << "choice_9:16" << "" << "";
    }
    void focusFollowsTheFields()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, first);
        QFETCH(QString, refused);
        QFETCH(QString, atFault);
        Bench bench;
        SheetDialog *dialog = bench.open(sheet);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QCOMPARE(focus->objectName(), first);

        QWidget *next = focus;
        for (int i = 0; i < 3; ++i) { // the next stops hold no container
            QTest::keyClick(next, Qt::Key_Tab);
            next = QApplication::focusWidget();
            QVERIFY2(!qobject_cast<QScrollArea *>(next), qPrintable(describe(next)));
        }
        auto *form = qobject_cast<FormSheet *>(dialog);
        if (!form)
            return;
        focus->setFocus();
        const QString key = first.mid(int(qstrlen("field_")));
        const QString before = form->value(key);
        QTest::keyClicks(focus, QStringLiteral("Lin"));
        QCOMPARE(form->value(key), before + QStringLiteral("Lin"));

        // The field at fault takes the focus back from the confirming button.
        for (const FormField &field : form->form().fields) {
            const QString text = field.number ? QStringLiteral("12") : QStringLiteral("雨夜");
            form->setValue(field.key, field.key == refused ? QString() : text);
        }
        auto *confirm = form->findChild<QPushButton *>(QStringLiteral("sheetConfirm"));
        confirm->setFocus(Qt::TabFocusReason);
        QTest::keyClick(confirm, Qt::Key_Return);
        QCOMPARE(bench.handedOver, 0);
        QVERIFY(!form->error().isEmpty());
        QCOMPARE(QApplication::focusWidget()->objectName(), atFault);
    }

    // A refused form is heard where its focus goes: while the message stands, the field at fault
    // (each option of a choice) carries it as its description; an edit that leaves the fault
    // keeps it, the fix gives the field its own description back, and the form confirms.
    void refusalIsReadWithTheField_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("wrong");      // typed before confirming
        QTest::addColumn<QString>("stillWrong"); // typed after the refusal
        QTest::addColumn<QString>("fix");        // typed over it ("" for a choice: Space)
        QTest::addColumn<QString>("message");
        QTest::newRow("rename, blank") << "form" << "name" << "" << " " << "Ep 2" << "请填写名称";
        QTest::newRow("new project, blank") << "new project" << "name" << "" << " " << "Rain" << "请填写项目名称";
        QTest::newRow("nickname, blank") << "nickname" << "nickname" << "" << " " << "Lin" << "请填写昵称";
        QTest::newRow("multi-line, blank") << "episode" << "summary" << " " << " " << "Dawn" << "请填写剧情简介";
        QTest::newRow("a number, not one") << "episode" << "length" << "12 min" << "x" << "12" << "时长需要填写数字";
        QTest::newRow("a choice, none chosen") << "visual" << "styleId" << "" << "" << "" << "请填写画面风格";
    }
    void refusalIsReadWithTheField()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, key);
        QFETCH(QString, wrong);
        QFETCH(QString, stillWrong);
        QFETCH(QString, fix);
        QFETCH(QString, message);
        Bench bench;
        auto *form = qobject_cast<FormSheet *>(bench.open(sheet));
        QVERIFY(form);
        for (const FormField &field : form->form().fields) {
            if (field.key != key && field.choices.isEmpty())
                form->setValue(field.key, field.number ? QStringLiteral("12") : QStringLiteral("雨夜"));
        }
        auto *control = form->findChild<QWidget *>(QStringLiteral("field_") + key);
        const QList<QRadioButton *> options = control->findChildren<QRadioButton *>();
        QWidget *field = options.isEmpty() ? control : options.first();
        const auto retype = [](QWidget *editor, const QString &text) {
            editor->setFocus();
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(editor, Qt::Key_Delete);
            QTest::keyClicks(editor, text);
        };
        if (options.isEmpty())
            retype(field, wrong);
        const QString own = description(field);

        // Tab to the confirming button and press it.
        auto *confirm = form->findChild<QWidget *>(QStringLiteral("sheetConfirm"));
        const auto confirmByKeys = [form, confirm] {
            for (int i = 0; i < 20 && QApplication::focusWidget() != confirm; ++i)
                QTest::keyClick(keyTarget(form), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), confirm);
            QTest::keyClick(confirm, Qt::Key_Return);
        };
        confirmByKeys();
        QCOMPARE(bench.handedOver, 0);
        QCOMPARE(form->error(), message);
        QCOMPARE(QApplication::focusWidget(), field);
        QVERIFY2(description(field).contains(message), qPrintable(description(field)));

        if (!stillWrong.isEmpty()) {
            QTest::keyClicks(field, stillWrong);
            QVERIFY2(description(field).contains(message), qPrintable(description(field)));
        }
        if (options.isEmpty())
            retype(field, fix);
        else
            QTest::keyClick(field, Qt::Key_Space);
        QCOMPARE(description(field), own);
        for (QRadioButton *option : options)
            QVERIFY(!description(option).contains(message));

        confirmByKeys();
        QCOMPARE(bench.handedOver, 1);
        QVERIFY(!form->isVisible());
    }

    // A sheet whose rows come after it opened puts the focus on its current row (the selected
    // workspace) or its first, where the user has not moved in it yet; a key or a click in the
    // sheet before leaves the focus where the user has it. Return then opens the focused row,
    // Escape closes the sheet.
    void lateRowsTakeTheFocus_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("moved"); // "", "key" or "click"
        QTest::addColumn<QString>("title"); // where a click lands
        QTest::addColumn<QString>("row");   // the one that takes the focus
        for (const char *moved : {"", "key", "click"}) {
            const QByteArray how = *moved ? QByteArray("moved by ") + moved : QByteArray("untouched");
            QTest::addRow("workspaces, %s", how.constData()) << "teams" << moved << "sheetHeaderTitle" << "t2";
            QTest::addRow("history, %s", how.constData()) << "history" << moved << "sheetTitle" << "雨夜";
        }
    }
    void lateRowsTakeTheFocus()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, moved);
        QFETCH(QString, title);
        QFETCH(QString, row);
        Bench bench(QStringLiteral("tok"));
        bench.holdRows(sheet);
        bench.store().setShowTeams(true);
        QPointer<SheetDialog> dialog = bench.open(sheet);
        QVERIFY(bench.rowsAsked(sheet));
        QPointer<QWidget> before = QApplication::focusWidget();
        if (moved == u"key") {
            QTest::keyClick(keyTarget(dialog), Qt::Key_Tab);
            before = QApplication::focusWidget();
        } else if (moved == u"click") {
            QTest::mouseClick(dialog->findChild<QWidget *>(title), Qt::LeftButton);
        }
        QVERIFY(before && dialog->isAncestorOf(before));

        bench.releaseRows(sheet);
        const auto rows = [&dialog, sheet] {
            auto *teams = qobject_cast<TeamsSheet *>(dialog.data());
            return teams ? teams->teamRows() : static_cast<InspirationHistorySheet *>(dialog.data())->rows();
        };
        QVERIFY(StoreFixture::waitFor([&] { return rows().size() == 2 && rows().first()->isVisible(); }));
        QCoreApplication::processEvents();
        QWidget *focus = QApplication::focusWidget();
        if (!moved.isEmpty()) {
            QCOMPARE(focus, before.data());
            QTest::keyClick(keyTarget(dialog), Qt::Key_Escape);
            QVERIFY(!dialog->isVisible());
            return;
        }
        QVERIFY2(rows().contains(focus), qPrintable(focus ? describe(focus) : QStringLiteral("nothing")));
        QCOMPARE(sheet == u"teams" ? focus->property("teamID").toString() : focus->accessibleName(), row);
        QTest::keyClick(focus, Qt::Key_Return);
        QCoreApplication::processEvents();
        if (sheet == u"teams") {
            QVERIFY(!bench.store().showTeams()); // chosen: the window closes the sheet
        } else {
            QCOMPARE(bench.store().inspiration()->conversationID(), QStringLiteral("c1"));
            QVERIFY(!dialog->isVisible());
        }
    }

    // Every stop of a sheet's Tab order says what it is: a screen reader reads a name or a text
    // at each one, and the round passes through all the fields and buttons. A text that only
    // scrolls (an asset's prompt) stays a stop, so the keys scroll it, and reads as that text.
    void tabOrderHasNoNamelessStop_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<int>("stops"); // at least
        QTest::addColumn<QStringList>("through");
        const QStringList buttons{"sheetCancel", "sheetConfirm"};
        QTest::newRow("rename") << "form" << 4 << buttons;
        QTest::newRow("new project") << "new project" << 4 << buttons;
        QTest::newRow("nickname") << "nickname" << 3 << buttons;
        QTest::newRow("multi-line, then a number") << "episode" << 4 << buttons;
        QTest::newRow("choice") << "choice" << 3 << QStringList{"sheetCancel", "choice_16:9", "choice_9:16"};
        QTest::newRow("material picker") << "materials" << 4
                                         << QStringList{"sheetCancel", "materialSearch", "material_r1", "materialConfirm"};
        QTest::newRow("agent options") << "agent options" << 2 << QStringList{"sheetCancel", "saveAgentOptions"};
        QTest::newRow("project models") << "project models" << 3
                                        << QStringList{"sheetCancel", "modelRow_llm", "saveModels"};
        QTest::newRow("connection") << "connection" << 5
                                    << QStringList{"apiField", "restoreDefaults", "cancelConnection", "saveConnection"};
        QTest::newRow("asset detail, a picture") << "asset image" << 4
                                                 << QStringList{"closeButton", "assetPrompt", "downloadButton", "reuseButton"};
        QTest::newRow("asset detail, a video")
            << "asset video" << 5 << QStringList{"closeButton", "playButton", "assetPrompt", "downloadButton", "reuseButton"};
    }
    void tabOrderHasNoNamelessStop()
    {
        QFETCH(QString, sheet);
        QFETCH(int, stops);
        QFETCH(QStringList, through);
        Bench bench;
        SheetDialog *dialog = bench.open(sheet);
        const QList<QWidget *> round = tabStops(dialog);
        QStringList seen;
        QStringList nameless;
        for (QWidget *stop : round) {
            seen << describe(stop);
            if (accessibleName(stop).isEmpty())
                nameless << describe(stop);
        }
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(u", ")));
        QVERIFY2(round.size() >= stops, qPrintable(seen.join(u", ")));
        for (const QString &name : through)
            QVERIFY2(round.contains(dialog->findChild<QWidget *>(name)), qPrintable(name + QStringLiteral(": ") + seen.join(u", ")));
        if (auto *prompt = dialog->findChild<QWidget *>(QStringLiteral("assetPrompt")))
            QCOMPARE(accessibleName(prompt), assetPrompt);
    }

    // Tab walks the connection sheet's buttons in the order the row shows them.
    void connectionButtonsTabInTheirRowOrder()
    {
        Bench bench;
        SheetDialog *dialog = bench.open(QStringLiteral("connection"));
        QStringList names;
        for (QWidget *stop : tabStops(dialog)) {
            if (qobject_cast<QPushButton *>(stop))
                names << stop->objectName();
        }
        QCOMPARE(names, (QStringList{"restoreDefaults", "cancelConnection", "saveConnection"}));
    }

    void screenshots()
    {
        Theme theme(nullptr);
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            theme.apply(appearance);
            for (const char *name : {"form", "choice", "generation", "connection"}) {
                Bench bench;
                SheetDialog *sheet = bench.open(QString::fromLatin1(name));
                QTest::qWait(30);
                const QString file = QStringLiteral("/sheet-%1-%2.png")
                                         .arg(QString::fromLatin1(name),
                                              appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light"));
                QVERIFY(sheet->grab().save(TestEnvironment::outputDir() + file));
            }
        }
    }
};

MIRAVEL_APP_TEST_MAIN(SheetKeysTest)
#include "tst_SheetKeys.moc"

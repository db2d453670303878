#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include "store/AppStore.h"
#include "ui/inspiration/AgentOptionsSheet.h"
#include "ui/kit/media/RemoteImageLoader.h"
#include "ui/kit/sheets/ChoiceSheet.h"
#include "ui/kit/sheets/FormSheet.h"
#include "ui/kit/sheets/MaterialPickerSheet.h"
#include "ui/kit/sheets/NativeForm.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/theme/Theme.h"
#include "ui/production/GenerationSheet.h"
#include "ui/projects/ProjectModelsSheet.h"
#include "ui/shell/LoginView.h"
#include "ui/shell/settings/ConnectionSettings.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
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
    inputs.models = {generationModel()};
    inputs.initialPrompt = QStringLiteral("雨夜，街灯下的重逢");
    inputs.closeOnSubmit = true;
    inputs.submit = std::move(submit);
    return inputs;
}

// Every sheet of the table over one host, with the count of what it handed over.
class Bench final {
public:
    Bench() : m_fixture(std::make_unique<StoreFixture>()) {}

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
        if (name == u"form") {
            NativeForm form;
            form.title = QStringLiteral("重命名");
            form.confirmLabel = QStringLiteral("保存");
            FormField field;
            field.key = QStringLiteral("name");
            field.label = QStringLiteral("名称");
            field.initial = QStringLiteral("第一集");
            field.required = true;
            form.fields = {field};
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
        if (!QTest::qWaitForWindowActive(sheet))
            qFatal("the sheet never became active");
        return sheet;
    }

    AppStore &store() const { return m_fixture->store(); }

    int handedOver = 0;
    QString picked;

private:
    std::unique_ptr<StoreFixture> m_fixture;
    RemoteImageLoader m_images;
    std::unique_ptr<QWidget> m_host;
};

// Where a key typed now goes: the sheet's focused widget, else the sheet.
QWidget *keyTarget(SheetDialog *sheet)
{
    QWidget *focus = QApplication::focusWidget();
    return focus && (focus == sheet || sheet->isAncestorOf(focus)) ? focus : sheet;
}

} // namespace

class SheetKeysTest final : public QObject {
    Q_OBJECT

private slots:
    // Return confirms a sheet wherever the focus rests (once, however fast the second Return
    // comes), Escape cancels it without handing anything over.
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
        QWidget *target = keyTarget(dialog);
        QTest::keyClick(target, Qt::Key(key));
        QTest::keyClick(target, Qt::Key(key)); // a double press hands over once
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

MIRAVEL_TEST_MAIN(SheetKeysTest, QApplication)
#include "tst_SheetKeys.moc"

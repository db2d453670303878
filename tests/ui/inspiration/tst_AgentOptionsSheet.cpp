/*
 * Drives AgentOptionsSheet with small JSON fixtures and checks what it shows and what it hands to
 * its save callback. The display rows read the field texts from a sheet that is never opened. The
 * save rows go through the real clicks: a field button opens a choice sheet, a row closes it, and
 * the done button delivers the options. The callback fills an optional, so an empty optional
 * proves that nothing was saved yet.
 */
#include "support/TestEnvironment.h"

#include "ui/inspiration/AgentOptionsSheet.h"
#include "ui/kit/sheets/ChoiceSheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <optional>

namespace {

// Holds the awkward shapes on purpose: a numeric id, a bare string among the llm entries, and a
// video model without an id.
JSON models()
{
    return JSON::object({{"llm", JSON::object({{"list", JSON::array({JSON::object({{"id", 12}, {"name", "深度写作"}}), "stray"})}})},
                         {"image", JSON::object({{"list", JSON::array({JSON::object({{"id", "img-1"}, {"name", "即梦 3"}})})}})},
                         {"video", JSON::object({{"list", JSON::array({JSON::object({{"name", "无编号"}})})}})}});
}

QList<JSON> skills()
{
    return {JSON::object({{"id", "s1"}, {"name", "短剧分镜"}}), JSON::object({{"id", "s2"}, {"name", "海报"}})};
}

} // namespace

class AgentOptionsSheetTest final : public QObject {
    Q_OBJECT

private slots:
    void display_data()
    {
        QTest::addColumn<JSON>("initial");
        QTest::addColumn<QStringList>("values");
        // The values follow the order of fields(): agent, image, video, skill. The video model has
        // no id, which matches an unset videoModelId, so its name appears where the others show
        // the automatic text.
        QTest::newRow("empty") << JSON::object() << QStringList{"自动选择", "自动选择", "无编号", "自动选择"};
        QTest::newRow("numeric id as digits") << JSON::object({{"agentModelId", "12"}, {"skillId", "s2"}})
                                              << QStringList{"深度写作", "自动选择", "无编号", "海报"};
        // With "v9" set, the model without an id no longer matches, so video falls back to the
        // automatic text as well.
        QTest::newRow("unknown id") << JSON::object({{"imageModelId", "gone"}, {"videoModelId", "v9"}})
                                    << QStringList{"自动选择", "自动选择", "自动选择", "自动选择"};
    }
    void display()
    {
        QFETCH(JSON, initial);
        QFETCH(QStringList, values);
        AgentOptionsSheet sheet(models(), skills(), initial, {});
        QStringList shown;
        for (const auto &[key, label] : AgentOptionsSheet::fields()) {
            shown.append(sheet.valueText(key));
            QVERIFY(sheet.fieldButton(key)->accessibleName().startsWith(label));
        }
        QCOMPARE(shown, values);
    }

    void save_data()
    {
        QTest::addColumn<JSON>("initial");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("row"); // row of the choice sheet; 0 is the automatic row
        QTest::addColumn<JSON>("saved");
        // Row 1 is the first model, whose id is the number 12; it must be saved as the string
        // "12".
        QTest::newRow("numeric model") << JSON::object() << "agentModelId" << 1
                                       << JSON::object({{"agentModelId", "12"}, {"skillMode", "auto"}});
        QTest::newRow("skill is manual") << JSON::object() << "skillId" << 1
                                         << JSON::object({{"skillId", "s1"}, {"skillMode", "manual"}});
        QTest::newRow("cleared skill is auto") << JSON::object({{"skillId", "s1"}, {"skillMode", "manual"}}) << "skillId" << 0
                                               << JSON::object({{"skillMode", "auto"}});
        QTest::newRow("unknown id kept until changed")
            << JSON::object({{"imageModelId", "gone"}}) << "agentModelId" << 0
            << JSON::object({{"imageModelId", "gone"}, {"skillMode", "auto"}});
        QTest::newRow("foreign keys pass through")
            << JSON::object({{"temperature", 0.5}, {"note", "x"}}) << "imageModelId" << 1
            << JSON::object({{"temperature", 0.5}, {"note", "x"}, {"imageModelId", "img-1"}, {"skillMode", "auto"}});
        // A string in place of the options counts as no options. Row 2 is the second skill, s2,
        // because row 0 is the automatic one.
        QTest::newRow("not an object") << JSON("odd") << "skillId" << 2
                                       << JSON::object({{"skillId", "s2"}, {"skillMode", "manual"}});
    }
    void save()
    {
        QFETCH(JSON, initial);
        QFETCH(QString, key);
        QFETCH(int, row);
        std::optional<JSON> saved;
        AgentOptionsSheet sheet(models(), skills(), initial, [&](JSON options) { saved = options; });
        sheet.open();
        sheet.fieldButton(key)->click();
        QVERIFY(sheet.choiceSheet());
        QCOMPARE(sheet.choiceSheet()->navigationTitle().isEmpty(), false);
        sheet.choiceSheet()->rows()[row]->click();
        // The choice sheet goes away asynchronously, and only then is the options sheet back in
        // charge. The pick alone must not have reached the callback.
        QVERIFY(QTest::qWaitFor([&] { return !sheet.choiceSheet(); }));
        QVERIFY(!saved);
        sheet.doneButton()->click();
        QVERIFY(saved);
        QTEST(*saved, "saved");
        QVERIFY(!sheet.isVisible());
    }

    void cancelLeavesTheInput()
    {
        std::optional<JSON> saved;
        const JSON initial = JSON::object({{"skillId", "s1"}});
        AgentOptionsSheet sheet(models(), skills(), initial, [&](JSON options) { saved = options; });
        sheet.open();
        // An empty id stands for the automatic choice. Both changes would show up in a save, so an
        // empty `saved` after reject() means they were dropped.
        sheet.select(QStringLiteral("skillId"), QString());
        sheet.select(QStringLiteral("agentModelId"), QStringLiteral("12"));
        sheet.reject();
        QVERIFY(!saved);
        QCOMPARE(initial, JSON::object({{"skillId", "s1"}}));
    }
};

MIRAVEL_TEST_MAIN(AgentOptionsSheetTest, QApplication)
#include "tst_AgentOptionsSheet.moc"

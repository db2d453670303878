/*
 * Checks the request bodies that ProductionRequests builds from form input and the ids the page
 * passes in. The slots ending in _data fill a table for the slot of the same name, which Qt Test
 * then runs once per row. The ids are literals in the test slots, so they have to agree with the
 * expected column of the matching table. The main-version bodies take no form input and are
 * compared directly, without a table.
 */
#include "core/rules/ProductionRequests.h"

#include "support/TestEnvironment.h"

#include <QTest>

class TestProductionRequests final : public QObject {
    Q_OBJECT

private slots:
    void storyboardGeneration_data();
    void storyboardGeneration();
    void materialGeneration_data();
    void materialGeneration();
    void materialCreation_data();
    void materialCreation();
    void mainVersions();
};

namespace {

// What the generation form hands over.
JSON formBody()
{
    // The materialIds key is here on purpose: the storyboard body has to keep it, while the
    // material body has to lose it.
    return JSON::object({{"modelId", "m1"}, {"prompt", "雨夜重逢"}, {"options", JSON::object({{"ratio", "16:9"}})},
                         {"references", JSON::array({JSON::object({{"url", "https://a/b.png"}, {"materialId", "x"}})})},
                         {"materialIds", JSON::array({"x"})}});
}

} // namespace

void TestProductionRequests::storyboardGeneration_data()
{
    QTest::addColumn<JSON>("form");
    QTest::addColumn<JSON>("expected");

    QTest::newRow("the form's body with the storyboard and episode")
        << formBody() << formBody().merging({{"storyboardId", "s3"}, {"episodeId", "e2"}});
    // Both ids are already in the form with other values, so filling in only missing keys would
    // fail this row.
    QTest::newRow("the page's ids win") << JSON::object({{"storyboardId", "other"}, {"episodeId", "other"}})
                                        << JSON::object({{"storyboardId", "s3"}, {"episodeId", "e2"}});
    // A text value has no keys to merge with, yet the result must still be an object that holds
    // the two ids.
    QTest::newRow("a body that is no object") << JSON("x") << JSON::object({{"storyboardId", "s3"}, {"episodeId", "e2"}});
}

void TestProductionRequests::storyboardGeneration()
{
    QFETCH(JSON, form);
    QFETCH(JSON, expected);
    QCOMPARE(ProductionRequests::storyboardGeneration(form, QStringLiteral("e2"), QStringLiteral("s3")), expected);
}

void TestProductionRequests::materialGeneration_data()
{
    QTest::addColumn<JSON>("form");
    QTest::addColumn<JSON>("expected");

    // Never "materialIds", even when the form's references came from materials.
    QTest::newRow("the form's body without materialIds")
        << formBody() << formBody().removing({QStringLiteral("materialIds")}).merging({{"materialId", "m7"}});
    QTest::newRow("the page's material wins") << JSON::object({{"materialId", "other"}})
                                              << JSON::object({{"materialId", "m7"}});
    // A null body, as from a form that gave nothing, must also end as an object with the material
    // id.
    QTest::newRow("a body that is no object") << JSON() << JSON::object({{"materialId", "m7"}});
}

void TestProductionRequests::materialGeneration()
{
    QFETCH(JSON, form);
    QFETCH(JSON, expected);
    QCOMPARE(ProductionRequests::materialGeneration(form, QStringLiteral("m7")), expected);
}

void TestProductionRequests::materialCreation_data()
{
    QTest::addColumn<JSON>("values");
    QTest::addColumn<QString>("type");
    QTest::addColumn<JSON>("expected");

    // Has neither source nor type, so the first two rows show those keys being added while the
    // three values pass through untouched.
    const JSON values = JSON::object({{"name", "林夏"}, {"version", "初始版本"}, {"description", "短发，风衣"}});
    QTest::newRow("roles") << values << "roles"
                           << values.merging({{"source", "manual_prompt"}, {"type", "roles"}});
    QTest::newRow("props") << values << "props"
                           << values.merging({{"source", "manual_prompt"}, {"type", "props"}});
    // The form's "form" and "scenes" both give way: source is fixed, and type comes from the
    // argument, here props.
    QTest::newRow("the page's keys win") << JSON::object({{"source", "form"}, {"type", "scenes"}}) << "props"
                                         << JSON::object({{"source", "manual_prompt"}, {"type", "props"}});
}

void TestProductionRequests::materialCreation()
{
    QFETCH(JSON, values);
    QFETCH(QString, type);
    QFETCH(JSON, expected);
    QCOMPARE(ProductionRequests::materialCreation(values, type), expected);
}

void TestProductionRequests::mainVersions()
{
    // The parameters are all strings, so swapped arguments would still compile; three different
    // values make a mix-up visible in the comparison.
    QCOMPARE(ProductionRequests::storyboardMainVersion(QStringLiteral("e2"), QStringLiteral("s3"), QStringLiteral("v9")),
             JSON::parse(R"({"episodeId": "e2", "storyboardId": "s3", "versionId": "v9", "name": "主版本", "isMain": true})"));
    QCOMPARE(ProductionRequests::materialMainVersion(QStringLiteral("m7"), QStringLiteral("v9")),
             JSON::parse(R"({"materialId": "m7", "versionId": "v9", "name": "主版本", "isMain": true})"));
    // The flag is the boolean true, not a number or text.
    QVERIFY(ProductionRequests::materialMainVersion({}, {})[u"isMain"].isBool());
}

// The class has Q_OBJECT inside a .cpp file, so its moc output must be included after the class
// definition for the meta-object code to be built.
MIRAVEL_TEST_MAIN(TestProductionRequests, QCoreApplication)
#include "tst_ProductionRequests.moc"

/*
 * Checks the rules in References by comparing whole results for small JSON inputs. They cover
 * turning a material into a reference, merging or replacing references under an image limit,
 * rewriting mentions in a prompt, and choosing the references a storyboard starts with. Apart from
 * the material check, the tests are table-driven: a _data slot names the columns, and the test
 * slot fetches them by the same names and types. Small builders make the inputs, and which id keys
 * they set decides whether an item stands for a material or an upload.
 */
#include "core/rules/References.h"

#include "support/TestEnvironment.h"

#include <QTest>

class TestReferences final : public QObject {
    Q_OBJECT

private slots:
    void material();
    void mergeAssociated_data();
    void mergeAssociated();
    void replaceExtracted_data();
    void replaceExtracted();
    void removeDroppedMentions_data();
    void removeDroppedMentions();
    void associatedPrompt_data();
    void associatedPrompt();
    void storyboardInitial_data();
    void storyboardInitial();
};

namespace {

using List = QList<JSON>;

JSON parsed(const char *text)
{
    return JSON::parse(QByteArray(text));
}

List parsedList(const char *text)
{
    // The list is wrapped in an object because rows() reads a list by its key.
    return JSON::object({{QStringLiteral("l"), parsed(text)}}).rows(u"l");
}

// The id is that of a material's version, and materialId that of the material itself. An empty
// argument still writes its key, so empty ids can be tested apart from absent ones.
JSON image(const char *id, const char *url, const char *materialId = "")
{
    return JSON::object({{QStringLiteral("id"), id}, {QStringLiteral("url"), url},
                         {QStringLiteral("materialId"), materialId}, {QStringLiteral("mediaType"), "image"}});
}

// Has no id keys at all, which is what an uploaded file looks like to the rules.
JSON upload(const char *url, const char *mediaType = "image")
{
    return JSON::object({{QStringLiteral("url"), url}, {QStringLiteral("mediaType"), mediaType},
                         {QStringLiteral("name"), "file"}});
}

JSON reference(const char *id, const char *name, const char *version = "")
{
    return JSON::object({{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("version"), version}});
}

} // namespace

void TestReferences::material()
{
    // The main variant points to v2, so its image is used although v1 comes first and is the one
    // marked completed. The version's id becomes the reference's id, the material's own id moves
    // to materialId, and "young" is copied from the material as a label.
    const JSON withImage = parsed(R"({"id": "m1", "name": "Hero", "version": "young",
        "variants": [{"isMain": true, "versionId": "v2"}],
        "versions": [{"id": "v1", "status": "completed", "imageUrl": "a"}, {"id": "v2", "imageUrl": "b"}]})");
    QCOMPARE(References::material(withImage),
             parsed(R"({"id": "v2", "materialId": "m1", "url": "b", "name": "Hero", "mediaType": "image",
                        "type": "", "version": "young"})"));

    // The main version v2 has no image, and v1's image must not step in for it; the result is
    // empty.
    const JSON mainWithoutImage = parsed(R"({"id": "m1",
        "variants": [{"isMain": true, "versionId": "v2"}],
        "versions": [{"id": "v1", "status": "completed", "imageUrl": "a"}, {"id": "v2"}]})");
    QVERIFY(!References::material(mainWithoutImage));
    QVERIFY(!References::material(parsed(R"({"id": "m1"})")));
}

void TestReferences::mergeAssociated_data()
{
    QTest::addColumn<List>("current");
    QTest::addColumn<List>("incoming");
    QTest::addColumn<qint64>("maxImages");
    QTest::addColumn<List>("expected");

    const JSON video = JSON::object({{QStringLiteral("id"), "v"}, {QStringLiteral("url"), "same"},
                                     {QStringLiteral("mediaType"), "video"}});
    QTest::newRow("video never added") << List{} << List{upload("v.mp4", "video")} << qint64(9) << List{};
    // Urls are compared across all media types, so the video's url keeps the image out.
    QTest::newRow("url duplicate across media types") << List{video} << List{image("", "same")} << qint64(9)
                                                      << List{video};
    // The item already in the list wins and keeps its url a.
    QTest::newRow("id duplicate with another url") << List{image("7", "a")} << List{image("7", "b")} << qint64(9)
                                                   << List{image("7", "a")};
    // Three items share an empty or absent id and still all stay, because only filled ids are
    // compared. One upload and two images just fit the maximum of 3.
    QTest::newRow("empty ids are no duplicates")
        << List{upload("u")} << List{image("", "a"), image("", "b")} << qint64(3)
        << List{upload("u"), image("", "a"), image("", "b")};
    // An accepted item counts for those after it: the second falls to the id 1 and the third to
    // the url a.
    QTest::newRow("duplicates within incoming") << List{} << List{image("1", "a"), image("1", "b"), image("2", "a")}
                                                << qint64(9) << List{image("1", "a")};
    // One image is already there, so a maximum of 2 leaves room for b and not for c.
    QTest::newRow("maximum reached") << List{image("1", "a")} << List{image("2", "b"), image("3", "c")} << qint64(2)
                                     << List{image("1", "a"), image("2", "b")};
    // The video takes no place, so one image still fits under a maximum of 1.
    QTest::newRow("maximum counts images only")
        << List{upload("v", "video")} << List{image("2", "b")} << qint64(1) << List{upload("v", "video"), image("2", "b")};
    QTest::newRow("maximum 0") << List{} << List{image("1", "a")} << qint64(0) << List{};
    const List five{image("1", "a"), image("2", "b"), image("3", "c"), image("4", "d"), image("5", "e")};
    // The maximum stops additions but does not trim: all five current images stay under a maximum
    // of 3.
    QTest::newRow("over the maximum stays") << five << List{image("6", "f")} << qint64(3) << five;
    QTest::newRow("no url") << List{} << List{image("1", "")} << qint64(3) << List{};
    // The media type is compared with its case.
    QTest::newRow("Image is not image") << List{} << List{upload("a", "Image")} << qint64(3) << List{};
}

void TestReferences::mergeAssociated()
{
    QFETCH(List, current);
    QFETCH(List, incoming);
    QFETCH(qint64, maxImages);
    QFETCH(List, expected);
    QCOMPARE(References::mergeAssociated(current, incoming, maxImages), expected);
}

void TestReferences::replaceExtracted_data()
{
    QTest::addColumn<List>("current");
    QTest::addColumn<List>("incoming");
    QTest::addColumn<qint64>("maxImages");
    QTest::addColumn<List>("expected");

    const JSON u = upload("u");
    const JSON m = image("v1", "m", "m1");
    const JSON n = image("v2", "n", "m2");
    // m has material ids and goes, u is an upload and stays, and the new n comes after it,
    // although m stood first.
    QTest::newRow("uploads first, materials replaced") << List{m, u} << List{n} << qint64(9) << List{u, n};
    // Materials are removed even when no image takes their place. The uploaded video stays, but
    // the incoming one is not added.
    QTest::newRow("no incoming images") << List{u, m, upload("w", "video")} << List{upload("x", "video")}
                                        << qint64(9) << List{u, upload("w", "video")};
    // Either id alone is enough to make an item a material; the next row shows the same for
    // materialId.
    QTest::newRow("material by id only is dropped")
        << List{image("v3", "k")} << List{} << qint64(9) << List{};
    QTest::newRow("material by materialId only is dropped")
        << List{image("", "k", "m3")} << List{n} << qint64(9) << List{n};
    // The kept upload uses one of the two places, so n fits and m does not.
    QTest::newRow("uploads count against the maximum") << List{u} << List{n, m} << qint64(2) << List{u, n};
    // Both have the url u. The upload stays as it is and does not take over the copy's ids.
    QTest::newRow("an incoming copy of an upload") << List{u} << List{image("v9", "u", "m9")} << qint64(9) << List{u};
}

void TestReferences::replaceExtracted()
{
    QFETCH(List, current);
    QFETCH(List, incoming);
    QFETCH(qint64, maxImages);
    QFETCH(List, expected);
    QCOMPARE(References::replaceExtracted(current, incoming, maxImages), expected);
}

void TestReferences::removeDroppedMentions_data()
{
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<List>("previous");
    QTest::addColumn<List>("next");
    QTest::addColumn<QString>("expected");

    // Going from ab to a drops the id b, so tokens that start with "@[b-" are the ones to remove.
    const List ab{reference("a", "Dog"), reference("b", "Cat")};
    const List a{reference("a", "Dog")};
    // Cutting the token out leaves a blank on each side, and the two are joined into one.
    QTest::newRow("dropped token and its blanks") << QStringLiteral("@[a-Dog] meets @[b-Cat] today") << ab << a
                                                  << QStringLiteral("@[a-Dog] meets today");
    // The blank after the token stays, because runs of blanks are shortened and the ends are not
    // trimmed.
    QTest::newRow("token at the start") << QStringLiteral("@[b-Cat] sleeps") << ab << a << QStringLiteral(" sleeps");
    QTest::newRow("versioned token") << QStringLiteral("x @[b-Cat - old] y") << ab << a << QStringLiteral("x y");
    // Blanks are shortened even when no reference was dropped.
    QTest::newRow("double space without a drop") << QStringLiteral("a  b") << a << a << QStringLiteral("a b");
    QTest::newRow("tab next to a space") << QStringLiteral("a \tb\t\tc") << a << a << QStringLiteral("a b c");
    // Only blanks and tabs are joined. Both line feeds and the final carriage return survive,
    // while the two blanks before x become one.
    QTest::newRow("line breaks stay") << QStringLiteral("@[b-Cat]\n\n  x\r\n") << ab << a << QStringLiteral("\n\n x\r\n");
    QTest::newRow("id without hyphen stays") << QStringLiteral("@[b] and @[bCat]") << ab << a
                                             << QStringLiteral("@[b] and @[bCat]");
    // The hyphen must follow the id directly; otherwise dropping b would also remove the token of
    // bb.
    QTest::newRow("longer id stays") << QStringLiteral("@[bb-Bird]") << ab << a << QStringLiteral("@[bb-Bird]");
    QTest::newRow("every token of the id") << QStringLiteral("@[b-Cat]@[b-Cat] end") << ab << a
                                           << QStringLiteral(" end");
    // The closing bracket must be on the same line as the start of the token.
    QTest::newRow("no token across a line") << QStringLiteral("@[b-Ca\nt]") << ab << a << QStringLiteral("@[b-Ca\nt]");
    // Only the id decides. b is still in the next list under another name, so its token stays, old
    // name included.
    QTest::newRow("an id kept by another item") << QStringLiteral("@[b-Cat]") << ab
                                                << List{reference("b", "Other")} << QStringLiteral("@[b-Cat]");
    // Without this rule an empty id would match any token that begins with "@[-".
    QTest::newRow("empty ids are never dropped") << QStringLiteral("@[-x]") << List{reference("", "x")} << List{}
                                                 << QStringLiteral("@[-x]");
}

void TestReferences::removeDroppedMentions()
{
    QFETCH(QString, prompt);
    QFETCH(List, previous);
    QFETCH(List, next);
    QFETCH(QString, expected);
    QCOMPARE(References::removeDroppedMentions(prompt, previous, next), expected);
}

void TestReferences::associatedPrompt_data()
{
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<List>("references");
    QTest::addColumn<QString>("expected");

    const List hero{reference("7", "Hero", "young")};
    // A plain mention "@name-version" becomes "@[id-name - version]", with blanks around the
    // second hyphen only.
    QTest::newRow("versioned") << QStringLiteral("@Hero-young runs") << hero << QStringLiteral("@[7-Hero - young] runs");
    // A reference with a version is found only by the name and version joined with a hyphen; the
    // bare name and the form with a blank stay plain text.
    QTest::newRow("unversioned mention of a versioned reference") << QStringLiteral("@Hero and @Hero young") << hero
                                                                  << QStringLiteral("@Hero and @Hero young");
    QTest::newRow("no version") << QStringLiteral("@Hero") << List{reference("7", "Hero")} << QStringLiteral("@[7-Hero]");
    QTest::newRow("every occurrence") << QStringLiteral("@Hero,@Hero") << List{reference("7", "Hero")}
                                      << QStringLiteral("@[7-Hero],@[7-Hero]");
    // The longer name must be replaced first. In list order Moon would match inside @Moonlight and
    // leave "@[1-Moon]light".
    QTest::newRow("prefix names, short first in the list")
        << QStringLiteral("@Moonlight and @Moon") << List{reference("1", "Moon"), reference("2", "Moonlight")}
        << QStringLiteral("@[2-Moonlight] and @[1-Moon]");
    // The same danger with versions: replacing the bare Hero first would turn @Hero-old into
    // "@[1-Hero]-old".
    QTest::newRow("versioned before unversioned")
        << QStringLiteral("@Hero-old @Hero") << List{reference("1", "Hero"), reference("2", "Hero", "old")}
        << QStringLiteral("@[2-Hero - old] @[1-Hero]");
    // Both sums are three perceived characters, so list order decides; counted in code units the
    // versioned reference would be longer and go first.
    QTest::newRow("equal perceived lengths keep list order")
        << QStringLiteral("@a-b🌙") << List{reference("1", "a-b"), reference("2", "a", "b🌙")}
        << QStringLiteral("@[1-a-b]🌙");
    QTest::newRow("no name never used") << QStringLiteral("@ x") << List{reference("7", "")} << QStringLiteral("@ x");
    QTest::newRow("no id never used") << QStringLiteral("@Hero") << List{reference("", "Hero")} << QStringLiteral("@Hero");
    QTest::newRow("case-sensitive") << QStringLiteral("@hero") << List{reference("7", "Hero")} << QStringLiteral("@hero");
}

void TestReferences::associatedPrompt()
{
    QFETCH(QString, prompt);
    QFETCH(List, references);
    QFETCH(QString, expected);
    QCOMPARE(References::associatedPrompt(prompt, references), expected);
}

void TestReferences::storyboardInitial_data()
{
    QTest::addColumn<JSON>("page");
    QTest::addColumn<List>("expected");

    // m1 and m2 are usable. m3 has an image but an empty version id, and m4 has a version without
    // an image, so both serve the edge cases below.
    const char *materials = R"({"list": [
        {"id": "m1", "name": "One", "versions": [{"id": "v1", "status": "completed", "imageUrl": "i1"}]},
        {"id": "m2", "name": "Two", "versions": [{"id": "v2", "status": "completed", "imageUrl": "i2"}]},
        {"id": "m3", "name": "Three", "versions": [{"id": "", "status": "completed", "imageUrl": "i3"}]},
        {"id": "m4", "name": "No image", "versions": [{"id": "v4"}]}]})";
    // Adds the same available materials to each page, so a row spells out only the sources it is
    // about.
    const auto page = [materials](const char *rest) {
        JSON data = parsed(rest);
        data.set(QStringLiteral("availableMaterials"), parsed(materials));
        return data;
    };
    const auto item = [](const char *id, const char *materialId, const char *name, const char *url) {
        return JSON::object({{QStringLiteral("id"), id}, {QStringLiteral("materialId"), materialId},
                             {QStringLiteral("url"), url}, {QStringLiteral("name"), name},
                             {QStringLiteral("mediaType"), "image"}, {QStringLiteral("type"), ""},
                             {QStringLiteral("version"), ""}});
    };

    // An empty draft object offers no source, so the completed version with a video supplies the
    // references, ahead of the page's m1. The reference has no materialId; m2 is found through its
    // version id v2.
    QTest::newRow("empty draft falls back to the playable version")
        << page(R"({"videoDraft": {}, "materialIds": ["m1"], "versions": [
                {"id": "s1", "status": "completed", "videoUrl": "v", "references": [{"url": "p", "id": "v2"}]}]})")
        << parsedList(R"([{"url": "p", "id": "v2", "materialId": "m2"}])");
    // A reference list that is present but empty counts as a choice and blocks the fallback to m1.
    QTest::newRow("empty draft list wins over material ids")
        << page(R"({"videoDraft": {"references": []}, "materialIds": ["m1"]})") << List{};
    // The result follows the order of the available materials, not of the requested ids, so m1
    // comes before m2. m4 has no image and zz is unknown, so both are skipped, and the draft's ids
    // win over the page's m3.
    QTest::newRow("draft material ids in material order")
        << page(R"({"videoDraft": {"materialIds": ["m2", "m1", "m4", "zz"]}, "materialIds": ["m3"]})")
        << List{item("v1", "m1", "One", "i1"), item("v2", "m2", "Two", "i2")};
    // A draft with nothing but a prompt names no references, so the page's ids are used.
    QTest::newRow("page material ids") << page(R"({"videoDraft": {"prompt": "x"}, "materialIds": ["m2"]})")
                                       << List{item("v2", "m2", "Two", "i2")};
    QTest::newRow("no source at all") << page(R"({"materialIds": ["m1"]})") << List{item("v1", "m1", "One", "i1")};
    // The item with an empty url and the bare text are dropped. v1 leads to m1, an existing
    // materialId is not overwritten, and an unknown id leaves the reference without that key.
    QTest::newRow("references without url dropped, material ids found")
        << page(R"({"videoDraft": {"references": [
                {"url": "", "id": "v1"}, {"url": "a", "id": "v1"}, {"url": "b", "id": "v2", "materialId": "kept"},
                {"url": "c", "id": "nowhere"}, "text"]}})")
        << parsedList(R"([{"url": "a", "id": "v1", "materialId": "m1"}, {"url": "b", "id": "v2", "materialId": "kept"},
                          {"url": "c", "id": "nowhere"}])");
    // A material version without an id must not claim uploads (both ids empty).
    QTest::newRow("uploads stay uploads")
        << page(R"({"videoDraft": {"references": [{"url": "u", "name": "f.png", "mediaType": "image"},
                                                   {"url": "w", "id": "", "materialId": ""}]}})")
        << parsedList(R"([{"url": "u", "name": "f.png", "mediaType": "image"}, {"url": "w", "id": "", "materialId": ""}])");
}

void TestReferences::storyboardInitial()
{
    QFETCH(JSON, page);
    QFETCH(List, expected);
    QCOMPARE(References::storyboardInitial(page), expected);
}

MIRAVEL_TEST_MAIN(TestReferences, QCoreApplication)
#include "tst_References.moc"

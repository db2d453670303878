/*
 * Tests how a model's JSON configuration and the chosen options together decide which fields,
 * defaults and limits are in force. A configuration holds fields, constraints and rules; a rule's
 * optional "when" is matched against the options, and its "override" then patches fields or
 * narrows reference limits. Filling defaults and validating both work on the patched fields, so
 * the matching and patching tests cover the ground the later ones stand on. Most inputs are small
 * JSON literals, and several rows pass values of the wrong type to fix the fallback.
 */
#include "core/rules/ModelOptions.h"

#include "support/TestEnvironment.h"

#include <QTest>

// Three slots have no table because they make several calls against one configuration:
// fieldPatches, defaultsStopAfterThreePasses and invalidFieldUsesPatchedField.
class TestModelOptions final : public QObject {
    Q_OBJECT

private slots:
    void matching_data();
    void matching();
    void fieldPatches();
    void defaults_data();
    void defaults();
    void defaultsStopAfterThreePasses();
    void invalidField_data();
    void invalidField();
    void invalidFieldUsesPatchedField();
    void referenceLimits_data();
    void referenceLimits();
    void visible_data();
    void visible();
};

namespace {

// The config helper further down passes a temporary QByteArray, which converts to const char * and
// lives until this call returns. The bytes are copied before parsing.
JSON parsed(const char *text)
{
    return JSON::parse(QByteArray(text));
}

// Whether the single rule of the configuration applies: its patch hides field "f".
bool ruleApplies(const JSON &when, const JSON &options)
{
    // The field starts without a label, so finding "patched" there later proves that the rule was
    // applied.
    JSON rule = parsed(R"({"override": {"fields": {"f": {"label": "patched"}}}})");
    // A null condition leaves the key out altogether, so the "no conditions" row tests a rule
    // without "when", not one holding null.
    if (!when.isNull())
        rule.set(QStringLiteral("when"), when);
    const JSON configuration = JSON::object({{QStringLiteral("fields"), parsed(R"([{"key": "f"}])")},
                                             {QStringLiteral("rules"), JSON::array({rule})}});
    return ModelOptions::fields(configuration, options).front().text(u"label") == u"patched";
}

} // namespace

void TestModelOptions::matching_data()
{
    QTest::addColumn<JSON>("when");
    QTest::addColumn<JSON>("options");
    QTest::addColumn<bool>("applies");

    QTest::newRow("no conditions") << JSON() << parsed(R"({"x": 1})") << true;
    // A "when" that is not an object sets no conditions, so the rule applies just as if the key
    // were absent.
    QTest::newRow("when not an object") << JSON("mode") << JSON::object() << true;
    QTest::newRow("one of several") << parsed(R"({"mode": ["a", "b"]})") << parsed(R"({"mode": "b"})") << true;
    QTest::newRow("none of several") << parsed(R"({"mode": ["a", "b"]})") << parsed(R"({"mode": "c"})") << false;
    // An array lists the accepted values. An empty one accepts none, so the rule cannot apply.
    QTest::newRow("empty list never") << parsed(R"({"mode": []})") << parsed(R"({"mode": "a"})") << false;
    // An option that is absent compares as null, and options that are not an object count as
    // having no keys.
    QTest::newRow("null matches missing") << parsed(R"({"mode": null})") << JSON::object() << true;
    QTest::newRow("null matches options not an object") << parsed(R"({"mode": null})") << JSON("x") << true;
    // Numbers are compared by value, so 1 equals 1.0, but text and number stay different even when
    // they look alike.
    QTest::newRow("1 matches 1.0") << parsed(R"({"n": 1})") << parsed(R"({"n": 1.0})") << true;
    QTest::newRow("text 1 is not 1") << parsed(R"({"n": "1"})") << parsed(R"({"n": 1})") << false;
    QTest::newRow("case-sensitive") << parsed(R"({"mode": "Fast"})") << parsed(R"({"mode": "fast"})") << false;
    // Because the outer array is the list of accepted values, an array must be wrapped once more
    // to be matched itself: [[1, 2]] accepts the single value [1, 2].
    QTest::newRow("nested array value") << parsed(R"({"size": [[1, 2]]})") << parsed(R"({"size": [1, 2]})") << true;
    // Conditions are joined by "and": a matches, but b is 3 instead of 2, so the rule is skipped.
    QTest::newRow("every condition") << parsed(R"({"a": 1, "b": 2})") << parsed(R"({"a": 1, "b": 3})") << false;
}

void TestModelOptions::matching()
{
    QFETCH(JSON, when);
    QFETCH(JSON, options);
    QFETCH(bool, applies);
    QCOMPARE(ruleApplies(when, options), applies);
}

void TestModelOptions::fieldPatches()
{
    // The fields include a repeated key, a numeric key and an entry that is not an object. The
    // first rule needs mode "pro"; the other two apply unconditionally, and the last carries a
    // patch that is not an object.
    const JSON configuration = parsed(R"({
        "fields": [
            {"key": "r", "label": "Resolution", "options": [{"value": "480p"}]},
            {"key": "r", "label": "Second r"},
            {"key": 5, "label": "Numeric key"},
            "not a field"
        ],
        "rules": [
            {"when": {"mode": "pro"}, "override": {"fields": {
                "r": {"options": null, "label": "Pro"},
                "5": {"label": "Five"},
                "missing": {"label": "Nobody"}}}},
            {"override": {"fields": {"r": {"label": "Later wins", "hint": "h"}}}},
            {"override": {"fields": {"5": "not an object"}}}
        ]})");

    const QList<JSON> plain = ModelOptions::fields(configuration, JSON::object());
    // Four entries give three fields, since the plain text is dropped and the others keep their
    // order.
    QCOMPARE(plain.size(), 3);
    QCOMPARE(plain[0].text(u"label"), QStringLiteral("Later wins"));
    QVERIFY(plain[0].has(u"options"));
    QCOMPARE(plain[1].text(u"label"), QStringLiteral("Second r"));
    // The last rule's patch for "5" is text, so it leaves this field as it was.
    QCOMPARE(plain[2].text(u"label"), QStringLiteral("Numeric key"));

    const QList<JSON> pro = ModelOptions::fields(configuration, parsed(R"({"mode": "pro"})"));
    // The patch for "missing" names no field and must not create one, so the count stays at three.
    QCOMPARE(pro.size(), 3);
    QVERIFY(!pro[0].has(u"options")); // the patch removed the choices
    QCOMPARE(pro[0].text(u"hint"), QStringLiteral("h"));
    // Rules apply in order and merge key by key. The first sets "Pro" and removes the options; the
    // second then replaces the label and adds the hint without bringing the options back.
    QCOMPARE(pro[0].text(u"label"), QStringLiteral("Later wins"));
    QCOMPARE(pro[1].text(u"label"), QStringLiteral("Second r")); // only the first of a shared key
    // Patch names are text because JSON object keys are, yet "5" must still reach the field whose
    // key is the number 5.
    QCOMPARE(pro[2].text(u"label"), QStringLiteral("Five"));

    // Without choices the patched field accepts any value.
    QVERIFY(!ModelOptions::invalidField(configuration, parsed(R"({"mode": "pro", "r": "4k"})")));
    QVERIFY(ModelOptions::fields(JSON("nonsense"), JSON::object()).isEmpty());
}

void TestModelOptions::defaults_data()
{
    QTest::addColumn<JSON>("field");
    QTest::addColumn<JSON>("current");
    QTest::addColumn<JSON>("expected");

    const JSON current = parsed(R"({"r": "720p", "other": true})");
    QTest::newRow("default replaces a disallowed value")
        << parsed(R"({"key": "r", "options": [{"value": "480p"}, {"value": "1080p"}], "default": "1080p"})")
        << current << parsed(R"({"r": "1080p", "other": true})");
    // Here 720p is not among the choices and no default is given, so the first choice, 480p, takes
    // its place.
    QTest::newRow("first choice without a default")
        << parsed(R"({"key": "r", "options": [{"value": "480p"}, {"value": "1080p"}]})") << current
        << parsed(R"({"r": "480p", "other": true})");
    // A default of null differs from a missing one: it stops the fallback to the first choice, and
    // as there is nothing to set, 720p stays.
    QTest::newRow("null default keeps a disallowed value")
        << parsed(R"({"key": "r", "options": [{"value": "480p"}], "default": null})") << current << current;
    QTest::newRow("allowed value stays")
        << parsed(R"({"key": "r", "options": [{"value": "720p"}], "default": "480p"})") << current << current;
    // The default is not checked against the choices, so 4k is set although only 480p is listed.
    QTest::newRow("default outside the choices is set")
        << parsed(R"({"key": "r", "options": [{"value": "480p"}], "default": "4k"})") << JSON::object()
        << parsed(R"({"r": "4k"})");
    QTest::newRow("no choices and no default leaves the key absent") << parsed(R"({"key": "s"})")
                                                                     << JSON::object() << JSON::object();
    // Without choices a held value of whatever type is kept, and the default serves only to fill a
    // missing one.
    QTest::newRow("no choices keeps any value") << parsed(R"({"key": "s", "default": 1})")
                                                << parsed(R"({"s": [1]})") << parsed(R"({"s": [1]})");
    QTest::newRow("no choices fills a missing value") << parsed(R"({"key": "s", "default": 3})") << JSON("x")
                                                      << parsed(R"({"s": 3})");
    // The first choice has no value and so counts as null. Nothing is set, and the search does not
    // move on to the second choice.
    QTest::newRow("first choice null gives nothing")
        << parsed(R"({"key": "r", "options": [{"label": "none"}, {"value": "a"}]})") << JSON::object()
        << JSON::object();
    // An empty list of choices does not make the held value disallowed, so 720p stays.
    QTest::newRow("empty choices keep a value") << parsed(R"({"key": "r", "options": []})") << current << current;
    QTest::newRow("hidden fields are filled too")
        << parsed(R"({"key": "h", "visible": false, "options": [{"value": 2}]})") << JSON::object()
        << parsed(R"({"h": 2})");
}

void TestModelOptions::defaults()
{
    QFETCH(JSON, field);
    QFETCH(JSON, current);
    QFETCH(JSON, expected);
    const JSON configuration = JSON::object({{QStringLiteral("fields"), JSON::array({field})}});
    QCOMPARE(ModelOptions::defaults(configuration, current), expected);
}

void TestModelOptions::defaultsStopAfterThreePasses()
{
    // a=1 opens b's only choice x, b=x opens c's y, c=y opens d's z: one link per pass.
    const JSON configuration = parsed(R"({
        "fields": [
            {"key": "a", "options": [{"value": 1}, {"value": 2}]},
            {"key": "b"}, {"key": "c"}, {"key": "d"}
        ],
        "rules": [
            {"when": {"c": "y"}, "override": {"fields": {"d": {"options": [{"value": "z"}]}}}},
            {"when": {"b": "x"}, "override": {"fields": {"c": {"options": [{"value": "y"}]}}}},
            {"when": {"a": 1}, "override": {"fields": {"b": {"options": [{"value": "x"}]}}}}
        ]})");
    // A pass fills fields as they were patched for the options held when it began, so a value set
    // in one pass opens the next field in the following pass. From nothing, the passes set a, b
    // and c, and d would need a fourth.
    QCOMPARE(ModelOptions::defaults(configuration, JSON::object()), parsed(R"({"a": 1, "b": "x", "c": "y"})"));
    // Starting one link further on, the third pass reaches d.
    QCOMPARE(ModelOptions::defaults(configuration, parsed(R"({"a": 1})")),
             parsed(R"({"a": 1, "b": "x", "c": "y", "d": "z"})"));
    // A configuration and options that are not objects still give an object, not null or the
    // input.
    QCOMPARE(ModelOptions::defaults(JSON(5), JSON("x")), JSON::object());
}

void TestModelOptions::invalidField_data()
{
    QTest::addColumn<JSON>("fields");
    QTest::addColumn<JSON>("options");
    QTest::addColumn<QString>("invalidKey"); // empty: every field is satisfied

    const JSON required = parsed(R"([{"key": "p", "required": true}])");
    QTest::newRow("required missing") << required << JSON::object() << QStringLiteral("p");
    // Required means that the key is present. Null and empty text both satisfy it.
    QTest::newRow("required held as null") << required << parsed(R"({"p": null})") << QString();
    QTest::newRow("required held") << required << parsed(R"({"p": ""})") << QString();
    QTest::newRow("required as text") << parsed(R"([{"key": "p", "required": "true"}])") << JSON::object()
                                      << QStringLiteral("p");
    const JSON choices = parsed(R"([{"key": "ok"}, {"key": "r", "options": [{"value": "a"}, {"value": "b"}]}])");
    // A field with choices is checked even when it is not required: the missing value counts as
    // null, which is neither a nor b. The field "ok" has no restrictions and passes.
    QTest::newRow("choices missing, not required") << choices << JSON::object() << QStringLiteral("r");
    QTest::newRow("choice not allowed") << choices << parsed(R"({"r": "c"})") << QStringLiteral("r");
    QTest::newRow("choice allowed") << choices << parsed(R"({"r": "b"})") << QString();
    // The choice without a value counts as null, which equals the missing value, so the key may be
    // left out.
    QTest::newRow("a null choice admits a missing key")
        << parsed(R"([{"key": "r", "options": [{"label": "none"}, {"value": "a"}]}])") << JSON::object() << QString();
    // Both fields fail here, and the one listed first is reported.
    QTest::newRow("first failing field")
        << parsed(R"([{"key": "x", "options": [{"value": 1}]}, {"key": "y", "required": true}])") << JSON::object()
        << QStringLiteral("x");
}

void TestModelOptions::invalidField()
{
    QFETCH(JSON, fields);
    QFETCH(JSON, options);
    QFETCH(QString, invalidKey);
    const JSON configuration = JSON::object({{QStringLiteral("fields"), fields}});
    const auto invalid = ModelOptions::invalidField(configuration, options);
    // An empty expected key stands for "no failing field", so a row in this table cannot expect a
    // failing field whose key is empty.
    QCOMPARE(invalid.has_value(), !invalidKey.isEmpty());
    if (invalid)
        QCOMPARE(invalid->text(u"key"), invalidKey);
}

void TestModelOptions::invalidFieldUsesPatchedField()
{
    const JSON configuration = parsed(R"({
        "fields": [{"key": "d", "label": "Duration", "options": [{"value": 5}, {"value": 10}]}],
        "rules": [{"when": {"mode": "short"},
                   "override": {"fields": {"d": {"label": "Short duration", "options": [{"value": 5}]}}}}]})");
    QVERIFY(!ModelOptions::invalidField(configuration, parsed(R"({"d": 10})")));
    // The value 10 passed above under the original choices. Mode "short" reduces them to 5, so it
    // fails now, and the field handed back must carry the patched label.
    const auto invalid = ModelOptions::invalidField(configuration, parsed(R"({"mode": "short", "d": 10})"));
    // QVERIFY returns from the slot on failure, so the optional is not dereferenced when it is
    // empty.
    QVERIFY(invalid);
    QCOMPARE(invalid->text(u"label"), QStringLiteral("Short duration"));
}

void TestModelOptions::referenceLimits_data()
{
    QTest::addColumn<JSON>("configuration");
    QTest::addColumn<JSON>("expected");

    // Builds a configuration with the base limits and one unconditional rule per override. The
    // literal opens two objects that the final "}}" closes, so an override must itself be a
    // complete JSON value.
    const auto config = [](const char *base, std::initializer_list<const char *> overrides) {
        QList<JSON> list;
        for (const char *override : overrides)
            list.append(JSON::object({{QStringLiteral("override"),
                                       parsed(QByteArray(R"({"constraints": {"references": )") + override + "}}")}}));
        return JSON::object({{QStringLiteral("constraints"),
                              JSON::object({{QStringLiteral("references"), parsed(base)}})},
                             {QStringLiteral("rules"), JSON(list)}});
    };
    QTest::newRow("max shrinks") << config(R"({"image": {"min": 0, "max": 9}})", {R"({"image": {"max": 3}})"})
                                 << parsed(R"({"image": {"min": 0, "max": 3}})");
    // An override can lower a maximum but not raise it: 9 against 3 stays 3. The missing minimum
    // is filled in as 0.
    QTest::newRow("max never grows") << config(R"({"image": {"max": 3}})", {R"({"image": {"max": 9}})"})
                                     << parsed(R"({"image": {"min": 0, "max": 3}})");
    // A rule can introduce an entry the base lacks. If no maximum is given anywhere, it becomes 0,
    // even below the minimum of 1.
    QTest::newRow("no base entry") << config("{}", {R"({"video": {"min": 1}})"})
                                   << parsed(R"({"video": {"min": 1, "max": 0}})");
    // With no base maximum the first override sets it, not an assumed 0. This row and the next
    // give 3 in either order, so the smallest maximum wins.
    QTest::newRow("maxima 5 then 3") << config("{}", {R"({"image": {"max": 5}})", R"({"image": {"max": 3}})"})
                                     << parsed(R"({"image": {"min": 0, "max": 3}})");
    QTest::newRow("maxima 3 then 5") << config("{}", {R"({"image": {"max": 3}})", R"({"image": {"max": 5}})"})
                                     << parsed(R"({"image": {"min": 0, "max": 3}})");
    // Minimums work the other way round and the largest wins: from 1, 2 and 1 the result is 2.
    QTest::newRow("minima grow") << config(R"({"audio": {"min": 1, "max": 4}})",
                                           {R"({"audio": {"min": 2}})", R"({"audio": {"min": 1}})"})
                                 << parsed(R"({"audio": {"min": 2, "max": 4}})");
    // An entry no rule mentions is copied as it is, with its text "4" and its note. An entry that
    // a rule touches is rebuilt with a numeric min and max, so "2" becomes 2 and the note is lost.
    QTest::newRow("untouched entry kept as given")
        << config(R"({"image": {"max": "4", "note": 1}, "video": {"max": "2", "note": 1}})",
                  {R"({"video": {"max": 5}})"})
        << parsed(R"({"image": {"max": "4", "note": 1}, "video": {"min": 0, "max": 2}})");
    // Numeric text is read as a number and fractions are cut, so "2" gives 2 and 9.7 gives 9.
    QTest::newRow("numeric texts and fractions") << config(R"({"image": {"max": 9.7}})", {R"({"image": {"min": "2"}})"})
                                                 << parsed(R"({"image": {"min": 2, "max": 9}})");
    QTest::newRow("not an object") << JSON("x") << JSON::object();
}

void TestModelOptions::referenceLimits()
{
    QFETCH(JSON, configuration);
    QFETCH(JSON, expected);
    // Empty options are enough because the rules built above have no "when".
    QCOMPARE(ModelOptions::referenceLimits(configuration, JSON::object()), expected);
}

void TestModelOptions::visible_data()
{
    QTest::addColumn<JSON>("field");
    QTest::addColumn<bool>("shown");

    QTest::newRow("no key") << parsed(R"({"key": "a"})") << true;
    // A field that is not an object has no "visible" key, so even the bare value false counts as
    // shown.
    QTest::newRow("not an object") << JSON(false) << true;
    QTest::newRow("empty object") << JSON::object() << true;
    QTest::newRow("true") << parsed(R"({"visible": true})") << true;
    QTest::newRow("1") << parsed(R"({"visible": 1})") << true;
    QTest::newRow("text true") << parsed(R"({"visible": "true"})") << true;
    QTest::newRow("false") << parsed(R"({"visible": false})") << false;
    QTest::newRow("0") << parsed(R"({"visible": 0})") << false;
    QTest::newRow("text false") << parsed(R"({"visible": "false"})") << false;
    // The text form is compared exactly, so upper case does not count as true.
    QTest::newRow("text TRUE") << parsed(R"({"visible": "TRUE"})") << false;
    // A key that is present but null hides the field, unlike an absent key, which leaves it shown.
    QTest::newRow("null") << parsed(R"({"visible": null})") << false;
    QTest::newRow("object") << parsed(R"({"visible": {}})") << false;
}

void TestModelOptions::visible()
{
    QFETCH(JSON, field);
    QFETCH(bool, shown);
    QCOMPARE(ModelOptions::visible(field), shown);
}

MIRAVEL_TEST_MAIN(TestModelOptions, QCoreApplication)
#include "tst_ModelOptions.moc"

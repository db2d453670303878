/*
 * Tests the generation form's logic without any widgets: the default model, options and rules,
 * enabled states, confirmation, reference edits, uploads and the waiting line. A test builds a
 * store fixture, fills the inputs, creates the form and normally calls setup() before anything
 * else, because that is what applies the defaults. Lambdas in the inputs play the page, recording
 * what the form hands over or answering at once. Where the store must be busy, a gate or a held
 * reply keeps it so, and the test releases it and waits for the store before its locals go.
 */
#include "ProductionFixtures.h"

#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

#include "store/AppStore.h"
#include "ui/production/GenerationForm.h"

#include <QSignalSpy>
#include <QTest>

using namespace ProductionFixtures;

namespace {

JSON parsed(const char *text)
{
    return JSON::parse(QByteArray(text));
}

// Two models: "m1" with a mode that switches the durations on offer, a number, a switch and
// reference limits; "m2" with one text field under the same key and no references at all.
QList<JSON> models()
{
    // In mode "fast" the first model offers durations 5 and 10 and takes three images and one
    // audio file. Mode "pro" makes the rule apply: durations 10 and 20, and one or two images.
    // Neither model is marked as default, so the first one is chosen.
    return parsed(R"([
      {"id": "m1", "name": "Model One", "generationConfig": {
        "fields": [
          {"key": "mode", "label": "模式", "options": [{"value": "fast", "label": "快速"}, {"value": "pro", "label": "专业"}]},
          {"key": "duration", "label": "时长", "options": [{"value": 5, "label": "5 秒"}, {"value": 10, "label": "10 秒"}]},
          {"key": "seed", "label": "种子", "default": 5, "required": true},
          {"key": "sound", "label": "声音", "type": "boolean"},
          {"key": "hidden", "label": "隐藏项", "visible": false, "default": "x"}
        ],
        "rules": [{"when": {"mode": "pro"}, "override": {
          "fields": {"duration": {"options": [{"value": 10, "label": "10 秒"}, {"value": 20, "label": "20 秒"}]}},
          "constraints": {"references": {"image": {"min": 1, "max": 2}}}}}],
        "constraints": {"references": {"image": {"max": 3}, "audio": {"max": 1}}}}},
      {"id": "m2", "name": "Model Two", "isDefault": false, "generationConfig": {
        "fields": [{"key": "seed", "label": "种子"}]}}
    ])")
        .arrayValue();
}

JSON image(const QString &name, const QString &materialId = {}, const QString &id = {})
{
    // The url derives from the name: "a" gives "u-a". An image without a materialId stands for an
    // upload, which extraction and the material choice both keep; one with a materialId counts as
    // a project material and can be replaced.
    return JSON::object({{"url", JSON(QStringLiteral("u-") + name)},
                         {"mediaType", "image"},
                         {"name", JSON(name)},
                         {"materialId", materialId.isEmpty() ? JSON() : JSON(materialId)},
                         {"id", id.isEmpty() ? JSON() : JSON(id)}});
}

JSON ofType(const QString &type, const QString &name)
{
    // Has no id or materialId members at all, for references where only the media type matters.
    return JSON::object({{"url", JSON(QStringLiteral("u-") + name)}, {"mediaType", JSON(type)}, {"name", JSON(name)}});
}

QStringList names(const QList<JSON> &references)
{
    // Keeps the order of the references, so comparing names also checks their places.
    QStringList result;
    for (const JSON &reference : references)
        result << reference.text(u"name");
    return result;
}

JSON field(const GenerationForm &form, const QString &key)
{
    // Returns the field as it is now. A rule can change its options, so fetch it again after each
    // change rather than keeping it. A key that is not visible yields the key and label of the
    // hidden field, whatever was asked for.
    for (const JSON &candidate : form.visibleFields()) {
        if (candidate.text(u"key") == key)
            return candidate;
    }
    return parsed(R"({"key": "hidden", "label": "隐藏项"})");
}

// A material whose main version has a picture unless `picture` is false.
JSON material(const char *id, bool picture = true)
{
    // "m1" gives the version "v-m1" and the picture "pic-m1". Without a picture the version still
    // counts as completed but has no imageUrl, and the form then does not offer the material.
    JSON version = JSON::object({{"id", JSON(QStringLiteral("v-") + id)}, {"status", "completed"}});
    if (picture)
        version.set(QStringLiteral("imageUrl"), JSON(QStringLiteral("pic-") + id));
    return JSON::object({{"id", id},
                         {"name", JSON(QStringLiteral("素材") + id)},
                         {"type", "roles"},
                         {"versions", JSON::array({version})}});
}

} // namespace

class TestGenerationForm final : public QObject {
    Q_OBJECT

private slots:
    void defaultModel_data()
    {
        QTest::addColumn<JSON>("models");
        QTest::addColumn<QString>("picked"); // "-": none

        // A mark beats the place in the list, and true, "true" and 1 all count as marks. "false"
        // and 0 do not, so those rows fall back to the first entry.
        QTest::newRow("flag true") << parsed(R"([{"id": "a"}, {"id": "b", "isDefault": true}])") << "b";
        QTest::newRow("text true") << parsed(R"([{"id": "a"}, {"id": "b", "isDefault": "true"}])") << "b";
        QTest::newRow("number 1") << parsed(R"([{"id": "a"}, {"id": "b", "isDefault": 1}])") << "b";
        QTest::newRow("text false") << parsed(R"([{"id": "a"}, {"id": "b", "isDefault": "false"}])") << "a";
        QTest::newRow("number 0") << parsed(R"([{"id": "a"}, {"id": "b", "isDefault": 0}])") << "a";
        QTest::newRow("first marked wins") << parsed(R"([{"id": "a"}, {"id": "b", "isDefault": 1}, {"id": "c", "isDefault": true}])")
                                           << "b";
        // The first entry is picked even though it is only a text. There is a model then, but its
        // id reads as empty, which differs from the empty list, where there is none.
        QTest::newRow("non-object first entry") << parsed(R"(["x", {"id": "b"}])") << "";
        QTest::newRow("empty list") << parsed("[]") << "-";
    }

    void defaultModel()
    {
        QFETCH(JSON, models);
        QFETCH(QString, picked);

        // The rule is checked on its own first, then again through setup() with the same list, so
        // both must agree.
        const std::optional<JSON> model = GenerationForm::defaultModel(models.arrayValue());
        QCOMPARE(model.has_value(), picked != u"-");
        if (model)
            QCOMPARE(model->id(), picked);

        StoreFixture fixture;
        GenerationForm form(&fixture.store(), formInputs(models.arrayValue()));
        form.setup();
        QCOMPARE(form.modelID(), picked == u"-" ? QString() : picked);
        // No entry in the rows has a name, so the form shows its text for a missing model even
        // where one was picked.
        QCOMPARE(form.modelName(), model && !model->text(u"name").isEmpty() ? model->text(u"name")
                                                                            : QStringLiteral("暂无可用模型"));
    }

    void setupAndModelChange()
    {
        StoreFixture fixture;
        GenerationForm form(&fixture.store(), formInputs(models()));
        form.setup();
        // Fields with options take the first one, and the others take their default. The switch
        // "sound" has neither, so its key is absent rather than false.
        QCOMPARE(form.options(), parsed(R"({"mode": "fast", "duration": 5, "seed": 5, "hidden": "x"})"));
        QCOMPARE(form.maxFor("image"), 3);
        // The model sets no limit for videos, and a media type without a limit allows none.
        QCOMPARE(form.maxFor("video"), 0);
        // The hidden field takes part in the defaults but is not shown.
        QCOMPARE(form.visibleFields().size(), 4);

        // A failed confirmation leaves an error; another model drops every value, also under a
        // shared key, and clears it.
        form.enterText(field(form, "seed"), "9");
        // Fails because the inputs came without a prompt; the 9 just entered is a valid value for
        // the field.
        QVERIFY(!form.confirm());
        QCOMPARE(form.error(), QStringLiteral("请填写提示词"));
        form.chooseModel("m2");
        // The second model also has a "seed", but without a default. An empty object shows that
        // the 9 was not carried over.
        QCOMPARE(form.options(), JSON::object());
        QCOMPARE(form.error(), QString());
        QCOMPARE(form.maxFor("image"), 0);

        // Choosing the chosen model again keeps the values.
        form.enterText(field(form, "seed"), "7");
        form.chooseModel("m2");
        QCOMPARE(form.options(), parsed(R"({"seed": 7})"));
    }

    void optionChoice_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<JSON>("expected");
        QTest::addColumn<QString>("label");

        // With "pro" the durations on offer become 10 and 20. The stored 5 is no longer among
        // them, so it gives way to the first, 10.
        QTest::newRow("rule turns on and the invalid value falls back")
            << "mode" << "pro" << parsed(R"({"mode": "pro", "duration": 10, "seed": 5, "hidden": "x"})") << "10 秒";
        // The choice arrives as the text "10", but what is stored is the value of the matching
        // option, the number 10.
        QTest::newRow("number option stored as a number")
            << "duration" << "10" << parsed(R"({"mode": "fast", "duration": 10, "seed": 5, "hidden": "x"})") << "10 秒";
        // 20 is offered only in mode "pro", so in "fast" the choice matches nothing and 5 stays.
        QTest::newRow("unknown key changes nothing")
            << "duration" << "20" << parsed(R"({"mode": "fast", "duration": 5, "seed": 5, "hidden": "x"})") << "5 秒";
    }

    void optionChoice()
    {
        QFETCH(QString, key);
        QFETCH(QString, choice);
        QFETCH(JSON, expected);
        QFETCH(QString, label);

        StoreFixture fixture;
        GenerationForm form(&fixture.store(), formInputs(models()));
        form.setup();
        form.chooseOption(field(form, key), choice);
        QCOMPARE(form.options(), expected);
        // The duration is looked up anew, because the choice above may have switched on the rule
        // that replaces its options.
        QCOMPARE(form.currentOptionLabel(field(form, "duration")), label);
    }

    void optionWithoutValueAndLabels()
    {
        StoreFixture fixture;
        const JSON configuration = parsed(R"({"fields": [{"key": "k", "label": "K",
            "options": [{"label": "无"}, {"value": true, "label": "是"}, {"value": "true", "label": "文本"}]}]})");
        GenerationForm form(&fixture.store(), formInputs({JSON::object({{"id", "x"}, {"generationConfig", configuration}})}));
        form.setup();
        // The first option has no value: the defaults leave the field absent, which it matches.
        QCOMPARE(form.options(), JSON::object());
        QCOMPARE(form.currentOptionLabel(field(form, "k")), QStringLiteral("无"));
        // "true" names the boolean first; the row's label follows JSON equality, not the text.
        form.chooseOption(field(form, "k"), "true");
        QCOMPARE(form.options(), parsed(R"({"k": true})"));
        QCOMPARE(form.currentOptionLabel(field(form, "k")), QStringLiteral("是"));
    }

    void textEntry_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<JSON>("stored"); // null: absent
        QTest::addColumn<QString>("shown");

        // Each row starts from the default 5, so a stored 5 after other input means that the text
        // was refused and the old value kept.
        QTest::newRow("number") << "5" << JSON(5) << "5";
        QTest::newRow("words keep 5") << "abc" << JSON(5) << "5";
        QTest::newRow("exponent") << "1e3" << JSON(1000) << "1000";
        // Empty text removes the value although the field is required; it is confirm() that later
        // objects to the missing value.
        QTest::newRow("empty removes") << "" << JSON() << "";
        QTest::newRow("leading blank") << " 5" << JSON(5) << "5";
        QTest::newRow("inf") << "inf" << JSON(5) << "5";
        QTest::newRow("nan") << "nan" << JSON(5) << "5";
        // 1e999 is beyond the largest double, so it has no finite value and is refused like "inf"
        // and "nan".
        QTest::newRow("overflow") << "1e999" << JSON(5) << "5";
        QTest::newRow("hexadecimal") << "0x10" << JSON(5) << "5";
        QTest::newRow("negative fraction") << "-2.5" << JSON(-2.5) << "-2.5";
    }

    void textEntry()
    {
        QFETCH(QString, text);
        QFETCH(JSON, stored);
        QFETCH(QString, shown);

        StoreFixture fixture;
        GenerationForm form(&fixture.store(), formInputs(models()));
        form.setup();
        QCOMPARE(form.fieldText(field(form, "seed")), QStringLiteral("5"));
        // The call returns the text the input should show next: "1e3" comes back as "1000", and a
        // refused "abc" as "5".
        QCOMPARE(form.enterText(field(form, "seed"), text), shown);
        QCOMPARE(form.options()[u"seed"], stored);
        // Reading a missing key gives null, so the comparison above cannot tell a removed value
        // from a stored null. This line can.
        QCOMPARE(form.options().has(u"seed"), !stored.isNull());
        QCOMPARE(form.options()[u"seed"].isNumber(), !stored.isNull());
    }

    void switchEntry()
    {
        StoreFixture fixture;
        GenerationForm form(&fixture.store(), formInputs(models()));
        form.setup();
        form.setSwitch(field(form, "sound"), true);
        QCOMPARE(form.options()[u"sound"], JSON(true));
        form.setSwitch(field(form, "sound"), false);
        // Off is stored as false, not removed, so a switch that was touched differs from one that
        // never was.
        QCOMPARE(form.options()[u"sound"], JSON(false));
    }

    void enabledStates_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<int>("images");
        // upload image, materials, extract, associate, confirm, close, dismiss, model card, remove
        QTest::addColumn<QList<bool>>("enabled");

        QTest::newRow("idle") << "idle" << "m1" << "a" << 0
                              << QList<bool>{true, true, true, true, true, true, true, true, true};
        // All four ways to add images are off, yet confirming stays on: the button does not depend
        // on reference counts, which confirm() checks when it runs.
        QTest::newRow("image maximum 0") << "idle" << "m2" << "a" << 0
                                         << QList<bool>{false, false, false, false, true, true, true, true, true};
        // Three images fill the limit of the first model. That turns off uploading and choosing
        // materials, but not extraction or association.
        QTest::newRow("images at the maximum") << "idle" << "m1" << "a" << 3
                                               << QList<bool>{false, false, true, true, true, true, true, true, true};
        // Only association reads the prompt, so it is the only one to go off. Confirming stays on
        // and reports the empty prompt when it is tried.
        QTest::newRow("empty prompt") << "idle" << "m1" << "" << 0
                                      << QList<bool>{true, true, true, false, true, true, true, true, true};
        QTest::newRow("blank prompt is not empty") << "idle" << "m1" << " " << 0
                                                   << QList<bool>{true, true, true, true, true, true, true, true, true};
        // While the store is busy the close button still works, but dismissing by gesture does
        // not.
        QTest::newRow("busy") << "busy" << "m1" << "a" << 1
                              << QList<bool>{false, false, false, false, false, true, false, false, false};
        // A running reference task goes further than plain busyness: the close button is off as
        // well.
        QTest::newRow("reference task running") << "task" << "m1" << "a" << 1
                                                << QList<bool>{false, false, false, false, false, false, false, false, false};
    }

    void enabledStates()
    {
        QFETCH(QString, situation);
        QFETCH(QString, model);
        QFETCH(QString, prompt);
        QFETCH(int, images);
        QFETCH(QList<bool>, enabled);

        StoreFixture fixture(QStringLiteral("T"));
        selectWorkspace(fixture);
        AppStore &store = fixture.store();
        QList<JSON> references;
        for (int i = 0; i < images; ++i)
            references << image(QString::number(i));
        GenerationInputs inputs = formInputs(models(), prompt, references);
        // These do nothing, because the test only asks which actions are enabled and never runs
        // them.
        inputs.extract = [](QObject *, GenerationInputs::Completion) {};
        inputs.associate = [](QString, QObject *, GenerationInputs::Completion) {};
        GenerationForm form(&store, inputs);
        form.setup();
        // The model is chosen after setup(), which picks the default one.
        form.chooseModel(model);

        QObject gate;
        QObject context;
        if (situation == u"busy") {
            holdBusy(store, gate);
        } else if (situation == u"task") {
            // The association runs as a write; its answer is held.
            fixture.service().on("POST", QStringLiteral("workspace/storyboards/mention-materials"), FakeReply::held());
            // The task is started through the store, not the form, so the form has to notice it
            // from the store's state. Waiting for the held request makes sure that the reply can
            // be released later.
            store.associateStoryboardMaterials(Route(Screen::storyboard, "p1", "e1", "s1"), "@a", &context, {});
            QVERIFY(StoreFixture::waitFor([&] { return fixture.service().heldCount() == 1; }));
        }
        // The order must match the column list in the data function, since the values are compared
        // by place.
        const QList<bool> actual{form.uploadEnabled("image"), form.projectMaterialsEnabled(), form.extractEnabled(),
                                 form.associateEnabled(),     form.confirmEnabled(),          form.closeEnabled(),
                                 form.interactiveDismissEnabled(), form.modelChoiceEnabled(), form.editingEnabled()};
        QCOMPARE(actual, enabled);
        QCOMPARE(form.confirmTitle(), situation == u"idle" ? QStringLiteral("确认生成")
                                      : situation == u"busy" ? QStringLiteral("处理中…")
                                                             : QStringLiteral("处理中…"));

        // Both releases run in every row, whichever hold was used. The store must be idle before
        // the function returns, since its pending work refers to the gate and the context declared
        // here.
        release(gate);
        fixture.service().releaseAll(FakeReply::envelope(JSON::object()));
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
    }

    void noModels()
    {
        StoreFixture fixture;
        // The inputs carry an empty model list, so setup() finds no default and the form has
        // neither fields nor anything to submit.
        GenerationForm form(&fixture.store(), GenerationInputs());
        form.setup();
        QVERIFY(!form.confirmEnabled());
        QVERIFY(!form.modelChoiceEnabled());
        QCOMPARE(form.modelName(), QStringLiteral("暂无可用模型"));
        QCOMPARE(form.visibleFields(), QList<JSON>());
    }

    void confirmation_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<JSON>("references");
        QTest::addColumn<bool>("clearSeed");
        QTest::addColumn<QString>("error"); // empty: submitted
        QTest::addColumn<QString>("tab");

        const JSON none = JSON::array();
        const JSON oneImage = JSON::array({image("a")});
        const JSON tooMany = JSON::array({image("a"), image("b"), image("c"), image("d")});
        const JSON video = JSON::array({ofType("video", "v")});
        const JSON scripts = JSON::array({ofType("script", "s1"), ofType("script", "s2")});
        const QString counts = QStringLiteral("参考素材数量不符合当前模型要求，请调整后重试");

        // This row has three faults at once: a blank prompt, a cleared seed and four images
        // against a limit of three. With the next two rows, which take away one fault each, it
        // fixes the order of the checks: prompt, then fields, then references. Each failure also
        // opens the tab where it can be put right.
        QTest::newRow("blank prompt first") << "m1" << "fast" << " \n\t" << tooMany << true << "请填写提示词" << "prompt";
        QTest::newRow("cleared required field") << "m1" << "fast" << "p" << tooMany << true << "请检查种子" << "parameters";
        QTest::newRow("too many images") << "m1" << "fast" << "p" << tooMany << false << counts << "references";
        // The first model names no limit for videos, so a single one is already too many.
        QTest::newRow("a video with no video limit") << "m1" << "fast" << "p" << video << false << counts << "references";
        // The minimum of one image comes from the rule for "pro"; in "fast" the same empty list is
        // accepted, as a later row shows.
        QTest::newRow("min 1 with no image") << "m1" << "pro" << "p" << none << false << counts << "references";
        QTest::newRow("min 1 with one image") << "m1" << "pro" << "p" << oneImage << false << "" << "prompt";
        QTest::newRow("no min accepts none") << "m1" << "fast" << "p" << none << false << "" << "prompt";
        // The second model allows no references of any kind, yet two scripts pass, so scripts are
        // not counted against the limits. The mode is empty because this model has no such field.
        QTest::newRow("scripts with max 0") << "m2" << "" << "p" << scripts << false << "" << "prompt";
    }

    void confirmation()
    {
        QFETCH(QString, model);
        QFETCH(QString, mode);
        QFETCH(QString, prompt);
        QFETCH(JSON, references);
        QFETCH(bool, clearSeed);
        QFETCH(QString, error);
        QFETCH(QString, tab);

        StoreFixture fixture;
        QList<JSON> bodies;
        GenerationInputs inputs = formInputs(models(), prompt, references.arrayValue());
        inputs.submit = [&bodies](JSON body) { bodies << body; };
        GenerationForm form(&fixture.store(), inputs);
        form.setup();
        // The model comes before the mode and the seed, because changing it drops all values
        // entered so far.
        form.chooseModel(model);
        if (!mode.isEmpty())
            form.chooseOption(field(form, "mode"), mode);
        if (clearSeed)
            form.enterText(field(form, "seed"), "");
        QSignalSpy closing(&form, &GenerationForm::closeRequested);

        const bool submitted = form.confirm();
        QCOMPARE(submitted, error.isEmpty());
        QCOMPARE(form.error(), error);
        QCOMPARE(form.tab(), tab);
        // The submit callback runs exactly once on success and not at all when a check fails.
        QCOMPARE(bodies.size(), submitted ? 1 : 0);
        QCOMPARE(closing.size(), 0); // closeOnSubmit is off
    }

    void hiddenRequiredField()
    {
        // Required, hidden, without default or options: it blocks with its label.
        StoreFixture fixture;
        const JSON configuration = parsed(R"({"fields": [{"key": "h", "label": "隐藏必填", "required": true, "visible": false}]})");
        GenerationForm form(&fixture.store(), formInputs({JSON::object({{"id", "x"}, {"generationConfig", configuration}})}, "p"));
        form.setup();
        QVERIFY(!form.confirm());
        QCOMPARE(form.error(), QStringLiteral("请检查隐藏必填"));
        // The form turns to the parameters tab even though this field is not shown there; the
        // label in the message is what tells the user which one it is.
        QCOMPARE(form.tab(), QStringLiteral("parameters"));
    }

    void submission()
    {
        StoreFixture fixture;
        QList<JSON> bodies;
        // Two references share the material "m1", one is an upload without a material, and the
        // prompt has blanks at both ends. Each matters for one of the checks below.
        GenerationInputs inputs = formInputs(models(), "  跑 \n", {image("a", "m1"), image("b"), image("c", "m2"), ofType("script", "d").merging({{"materialId", "m1"}})});
        inputs.closeOnSubmit = true;
        inputs.submit = [&bodies](JSON body) { bodies << body; };
        GenerationForm form(&fixture.store(), inputs);
        form.setup();
        QSignalSpy closing(&form, &GenerationForm::closeRequested);
        QVERIFY(form.confirm());
        QCOMPARE(closing.size(), 1);
        QCOMPARE(bodies.size(), 1);
        const JSON body = bodies.first();
        QCOMPARE(body.keys(), (QStringList{"materialIds", "modelId", "options", "prompt", "references"}));
        // The prompt is sent as typed, blanks included. Blanks only matter for the check that it
        // is not empty.
        QCOMPARE(body[u"prompt"], JSON("  跑 \n"));
        QCOMPARE(body[u"modelId"], JSON("m1"));
        QCOMPARE(body[u"options"], form.options());
        QCOMPARE(body[u"references"], JSON(form.references()));
        // Each material appears once, in the order of its first reference: "m1" from the image and
        // again from the script gives one entry, and the upload gives none.
        QCOMPARE(body[u"materialIds"], JSON(QStringList{"m1", "m2"}));

        // No references: the list is there and empty; an earlier failure message stays.
        StoreFixture other;
        GenerationForm empty(&other.store(), formInputs(models(), "", {}));
        empty.setup();
        QVERIFY(!empty.confirm());
        empty.setPrompt("p");
        // There is no submit callback here, and confirm() still reports success, so the result
        // speaks of the checks and not of the delivery.
        QVERIFY(empty.confirm());
        QCOMPARE(empty.body()[u"materialIds"], JSON::array());
        QCOMPARE(empty.body()[u"references"], JSON::array());
        QCOMPARE(empty.error(), QStringLiteral("请填写提示词"));
    }

    void footerError()
    {
        StoreFixture fixture;
        AppStore &store = fixture.store();
        GenerationForm form(&store, formInputs(models()));
        form.setup();
        // An empty prompt gives the form an error of its own, which the footer shows as long as
        // the store has none.
        QVERIFY(!form.confirm());
        QCOMPARE(form.footerError(), QStringLiteral("请填写提示词"));
        store.setError(QStringLiteral("上传失败"));
        QCOMPARE(form.footerError(), QStringLiteral("上传失败"));
        // A present store error hides the form's, even when it is empty.
        store.setError(QString());
        QCOMPARE(form.footerError(), QString());
        // Only nullopt counts as no error. The form kept its own message all the while, so it
        // shows again.
        store.setError(std::nullopt);
        QCOMPARE(form.footerError(), QStringLiteral("请填写提示词"));
    }

    void referenceEdits()
    {
        StoreFixture fixture;
        QList<std::pair<QString, QStringList>> edits;
        // A mention is written as @[id-name]: "@[v-m1-a]" joins the reference's id "v-m1" and its
        // name "a". This is how the form can tell which reference a mention belongs to.
        GenerationInputs inputs = formInputs(models(), "@[v-m1-a] 走", {image("up"), image("a", "m1", "v-m1")});
        inputs.onReferenceEdit = [&edits](QString prompt, QList<JSON> references) {
            edits.append({prompt, names(references)});
        };
        JSON extraction = JSON::object({{"list", JSON::array({image("x", "m9", "v-m9")})}});
        // The completion runs inside the call, so when extract() returns the answer has already
        // been applied and the test needs no waiting.
        inputs.extract = [&extraction](QObject *, GenerationInputs::Completion completion) { completion(extraction); };
        GenerationForm form(&fixture.store(), inputs);

        // Setup assigns both and reports once, with both.
        form.setup();
        QCOMPARE(edits.size(), 1);
        QCOMPARE(edits.last(), std::pair(QStringLiteral("@[v-m1-a] 走"), QStringList{"up", "a"}));

        // The extraction drops m1's mention and its reference: one report, after both.
        form.extract();
        QCOMPARE(edits.size(), 2);
        // The upload stays, "a" makes way for "x", and the mention of "a" is cut from the prompt,
        // leaving its blank. A report between those steps would have shown a prompt and references
        // that do not match.
        QCOMPARE(edits.last(), std::pair(QStringLiteral(" 走"), QStringList{"up", "x"}));

        form.setPrompt(" 走");
        QCOMPARE(edits.size(), 2); // no change, no report
        form.setPrompt("跑");
        form.removeReference(0);
        // The new prompt and the removal each report once, so two reports become four.
        QCOMPARE(edits.size(), 4);
        QCOMPARE(edits.last(), std::pair(QStringLiteral("跑"), QStringList{"x"}));
    }

    void removal()
    {
        StoreFixture fixture;
        GenerationForm form(&fixture.store(), formInputs(models(), "p", {image("i1"), ofType("video", "v"), image("i2"), image("i3")}));
        form.setup();
        // The second image lies at position 2 of the whole list.
        form.removeReference(2);
        QCOMPARE(names(form.references()), (QStringList{"i1", "v", "i3"}));
    }

    void materialChoice_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("expected");

        // refs: upload "up", m2's existing reference (renamed, to see it kept), "gone" for a
        // material no longer listed; available: m1, m2, m3 (no picture), m4.
        QTest::newRow("list order, uploads first") << QStringList{"m4", "m1", "m2"}
                                                   << QStringList{"up", "素材m1", "kept m2", "素材m4"};
        QTest::newRow("nothing chosen keeps uploads") << QStringList{} << QStringList{"up"};
        QTest::newRow("missing material dropped") << QStringList{"gone"} << QStringList{"up"};
        QTest::newRow("no picture gives nothing") << QStringList{"m3", "m2"} << QStringList{"up", "kept m2"};
    }

    void materialChoice()
    {
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, expected);

        StoreFixture fixture;
        GenerationInputs inputs = formInputs(models(), "p", {image("up"), image("kept m2", "m2", "v-m2"), image("old", "gone")});
        // These are the project materials on offer. The third has no picture, so it cannot become
        // a reference and is left out of the offer.
        inputs.availableMaterials = {material("m1"), material("m2"), material("m3", false), material("m4")};
        GenerationForm form(&fixture.store(), inputs);
        form.setup();
        // The ids come from the references, not from the list of materials, so "gone" is selected
        // although it is no longer listed.
        QCOMPARE(form.selectedMaterialIds(), (QStringList{"m2", "gone"}));
        QCOMPARE(form.offeredMaterials().size(), 3);

        form.applyMaterialChoice(chosen);
        // Choosing m4, m1 and m2 gives m1, m2, m4: the order is that of the available materials,
        // after the uploads. The reference for m2 keeps its name "kept m2", so it was reused and
        // not built again. The result holds four images against a limit of three, because the
        // limit is not applied here; confirm() checks it.
        QCOMPARE(names(form.references()), expected);
        if (expected.contains("素材m1"))
            QCOMPARE(form.references()[1], JSON::object({{"id", "v-m1"}, {"materialId", "m1"}, {"url", "pic-m1"},
                                                          {"name", "素材m1"}, {"mediaType", "image"}, {"type", "roles"},
                                                          {"version", ""}}));
    }

    void extraction_data()
    {
        QTest::addColumn<JSON>("list");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("prompt");

        // The form starts with "up" (an upload) and "a" (material m1) and allows 3 images.
        QTest::newRow("replaces materials, keeps uploads")
            << JSON::array({image("x", "m8", "v8"), image("y", "m9", "v9")}) << QStringList{"up", "x", "y"}
            << "已提取 2 项参考素材" << "看 ";
        // The upload takes one of the three places, so two are left: x and y go in and z is
        // dropped. The notice counts what was added, not what was found.
        QTest::newRow("more than the maximum")
            << JSON::array({image("x", "m7", "v7"), image("y", "m8", "v8"), image("z", "m9", "v9")})
            << QStringList{"up", "x", "y"} << "已提取 2 项参考素材，部分素材因模型数量限制未加入" << "看 ";
        // The same material comes back with the same id and name, so its mention still has a
        // reference and is not cut.
        QTest::newRow("kept material mention stays")
            << JSON::array({image("a", "m1", "v-m1")}) << QStringList{"up", "a"} << "已提取 1 项参考素材"
            << "看 @[v-m1-a]";
        // An empty answer is still an answer: the old material goes and its mention with it, and
        // only the upload stays.
        QTest::newRow("empty list") << JSON::array() << QStringList{"up"}
                                    << "未找到匹配素材，已清空项目素材选择，保留上传内容" << "看 ";
        QTest::newRow("non-object entries ignored") << JSON::array({JSON("x")}) << QStringList{"up"}
                                                    << "未找到匹配素材，已清空项目素材选择，保留上传内容" << "看 ";
    }

    void extraction()
    {
        QFETCH(JSON, list);
        QFETCH(QStringList, expected);
        QFETCH(QString, notice);
        QFETCH(QString, prompt);

        StoreFixture fixture;
        GenerationInputs inputs = formInputs(models(), "看 @[v-m1-a]", {image("up"), image("a", "m1", "v-m1")});
        QObject *seenContext = nullptr;
        inputs.extract = [&](QObject *context, GenerationInputs::Completion completion) {
            seenContext = context;
            completion(JSON::object({{"list", list}}));
        };
        GenerationForm form(&fixture.store(), inputs);
        form.setup();
        form.extract();
        // The form passes itself as the context object of the request.
        QCOMPARE(seenContext, &form);
        QCOMPARE(names(form.references()), expected);
        QCOMPARE(form.notice(), notice);
        QCOMPARE(form.prompt(), prompt);
    }

    void association_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<JSON>("result"); // null: the page is not asked
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("after");

        const QString hint = QStringLiteral("请先在提示词中用 @素材名称 标记需要关联的角色、场景或道具");
        // Without an @ there is nothing to look up, so the form gives a hint and does not call the
        // page.
        QTest::newRow("no @: hint, nothing sent") << "她走" << JSON() << QStringList{"up"} << hint << "她走";
        // The content in the answer still has the plain "@剑"; the form turns it into a mention
        // with the id and name of the new reference, "@[v5-剑]".
        QTest::newRow("adds and rewrites")
            << "@剑 在手" << JSON::object({{"references", JSON::array({image("剑", "m5", "v5")})}, {"content", "@剑 在手"}})
            << QStringList{"up", "剑"} << "已新增 1 项参考素材" << "@[v5-剑] 在手";
        // One of three places is taken, so a and b are added and c is left out. This answer has no
        // content, and the prompt then stays as it was, with its plain names.
        QTest::newRow("limit reached")
            << "@a @b @c"
            << JSON::object({{"references", JSON::array({image("a", "m1", "v1"), image("b", "m2", "v2"), image("c", "m3", "v3")})}})
            << QStringList{"up", "a", "b"} << "已新增 2 项参考素材，部分素材因模型数量限制未加入" << "@a @b @c";
        // An empty content does not wipe the prompt either: "@x" stays for the user to correct.
        QTest::newRow("nothing found") << "@x" << JSON::object({{"references", JSON::array()}, {"content", ""}})
                                       << QStringList{"up"} << "未找到可关联的图片素材" << "@x";
    }

    void association()
    {
        QFETCH(QString, prompt);
        QFETCH(JSON, result);
        QFETCH(QStringList, expected);
        QFETCH(QString, notice);
        QFETCH(QString, after);

        StoreFixture fixture;
        GenerationInputs inputs = formInputs(models(), prompt, {image("up")});
        QStringList asked;
        inputs.associate = [&](QString text, QObject *, GenerationInputs::Completion completion) {
            asked << text;
            completion(result);
        };
        GenerationForm form(&fixture.store(), inputs);
        form.setup();
        form.associate();
        // The page is asked once at most, with the prompt exactly as typed.
        QCOMPARE(asked, result.isNull() ? QStringList{} : QStringList{prompt});
        QCOMPARE(names(form.references()), expected);
        QCOMPARE(form.notice(), notice);
        QCOMPARE(form.prompt(), after);
    }

    void uploads()
    {
        // Selecting a workspace needs a signed-in store, so this fixture is given a token.
        StoreFixture fixture(QStringLiteral("T"));
        selectWorkspace(fixture);
        answerUploads(fixture.service());
        AppStore &store = fixture.store();
        GenerationInputs inputs = formInputs(models(), "p", {image("i1"), ofType("video", "v"), image("i2")});
        inputs.project = "p1";
        GenerationForm form(&store, inputs);
        form.setup();

        // Two images present: the third is named 3.
        form.upload(MediaKind::image, pickedImage());
        // The store is busy as soon as upload() returns, before the event loop has run, so a
        // second pick cannot slip in between.
        QVERIFY(store.busy());
        QVERIFY(StoreFixture::waitFor([&] { return form.references().size() == 4; }));
        QCOMPARE(form.references().last(), JSON::object({{"url", JSON(uploadedAddress())},
                                                          {"mediaType", "image"},
                                                          {"name", "上传的图片 3"}}));
        const auto signs = fixture.service().requestsTo(QStringLiteral("upload/public-token"));
        QCOMPARE(signs.size(), 1);
        QVERIFY(signs.first().query.contains(QStringLiteral("type=common")));
        QCOMPARE(signs.first().header("i-project-id"), QByteArray("p1"));

        // After a removal the count, and so the name, goes down again even if taken.
        form.removeReference(0);
        form.upload(MediaKind::image, pickedImage());
        QVERIFY(StoreFixture::waitFor([&] { return form.references().size() == 4; }));
        QCOMPARE(form.references().last().text(u"name"), QStringLiteral("上传的图片 3"));
        // The list is now the video, i2 and two uploads. Removing position 0 takes the video, and
        // position 1 is then the first upload, because the places have moved up. With no video
        // left, the next one is number 1.
        form.removeReference(0);
        form.removeReference(1);
        // The file is the same picture as before; the kind passed in decides the name and the
        // signing type, not the file's own type.
        form.upload(MediaKind::video, pickedImage());
        QVERIFY(StoreFixture::waitFor([&] { return form.references().size() == 3; }));
        QCOMPARE(form.references().last().text(u"name"), QStringLiteral("上传的视频 1"));
        QVERIFY(fixture.service().requestsTo(QStringLiteral("upload/public-token")).last().query.contains(
            QStringLiteral("type=reference-video")));

        // A pick while busy is dropped, its copy removed.
        QObject gate;
        holdBusy(store, gate);
        const LocalFile late = pickedImage();
        form.upload(MediaKind::image, late);
        // The copy is gone when upload() returns, while the store is still held, so the pick is
        // dropped and not queued for later.
        QVERIFY(!folderExists(late));
        release(gate);
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
        QCOMPARE(form.references().size(), 3);
        // One signing request for each of the three accepted uploads, and none for the dropped
        // one.
        QCOMPARE(fixture.service().requestsTo(QStringLiteral("upload/public-token")).size(), 3);
    }

    void uploadKinds()
    {
        StoreFixture fixture;
        // The mapping depends only on the inputs, so these forms need no setup().
        GenerationForm standard(&fixture.store(), GenerationInputs());
        QCOMPARE(standard.uploadKind(MediaKind::image), QStringLiteral("common"));
        QCOMPARE(standard.uploadKind(MediaKind::script), QStringLiteral("common"));
        QCOMPARE(standard.uploadKind(MediaKind::video), QStringLiteral("reference-video"));
        QCOMPARE(standard.uploadKind(MediaKind::audio), QStringLiteral("reference-audio"));
        GenerationInputs inputs;
        // A mapping given in the inputs takes the place of the built-in one: a video would
        // otherwise be "reference-video".
        inputs.uploadKind = [](MediaKind) { return QStringLiteral("open-gen"); };
        GenerationForm mapped(&fixture.store(), inputs);
        QCOMPARE(mapped.uploadKind(MediaKind::video), QStringLiteral("open-gen"));
    }

    void waitingLine()
    {
        StoreFixture fixture(QStringLiteral("T"));
        selectWorkspace(fixture);
        AppStore &store = fixture.store();
        qint64 now = 100000;
        // The last argument is the form's clock, in milliseconds. It reads the local variable by
        // reference, so the test moves time by assigning to it and does not have to wait.
        GenerationForm form(&store, formInputs(models(), "@a"), [&now] { return now; });
        form.setup();
        fixture.service().on("GET", QStringLiteral("workspace/storyboards/related-materials"), FakeReply::held());
        QObject context;
        const Route route(Screen::storyboard, "p1", "e1", "s1");

        now = 200000;
        store.extractStoryboardMaterials(route, &context, {});
        QVERIFY(form.referenceTaskRunning());
        // 2999 ms after the start shows as 2 seconds, since parts of a second are dropped.
        // Counting from the creation of the form at 100000 would give 102.
        now = 202999;
        QCOMPARE(form.waitingLine(), QStringLiteral("正在提取参考素材 · 已等待 2 秒\n文本模型处理中，请勿重复提交。"));
        // The request must have reached the service before the replies are released, because only
        // requests already held are answered.
        QVERIFY(StoreFixture::waitFor([&] { return fixture.service().heldCount() == 1; }));
        fixture.service().releaseAll(FakeReply::envelope(JSON::object()));
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));

        // A new task counts from 0 again.
        fixture.service().on("POST", QStringLiteral("workspace/storyboards/mention-materials"), FakeReply::held());
        now = 300000;
        store.associateStoryboardMaterials(route, "@a", &context, {});
        // The second task starts at 300000 and is read at the same moment, hence 0. Had the start
        // of the first task been kept, the line would say 100.
        QCOMPARE(form.waitingLine(), QStringLiteral("正在关联素材 · 已等待 0 秒\n文本模型处理中，请勿重复提交。"));
        QVERIFY(StoreFixture::waitFor([&] { return fixture.service().heldCount() == 1; }));
        fixture.service().releaseAll(FakeReply::envelope(JSON::object()));
        QVERIFY(StoreFixture::waitFor([&] { return !store.busy(); }));
    }
};

// A core application is enough, because these tests create no widgets and therefore need no
// display.
MIRAVEL_TEST_MAIN(TestGenerationForm, QCoreApplication)
#include "tst_GenerationForm.moc"

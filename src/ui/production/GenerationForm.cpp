/*
 * Holds one generation request while it is edited: the model, its options, the prompt and the
 * references, together with the rules for what the controls allow. setup picks a model and seeds
 * the content once; after that the setters for tab, model and options emit changed() when a value
 * differs. Enabled states and texts are computed on demand from this state and the store. confirm
 * validates everything, builds the JSON body and passes it to the submit callback.
 */
#include "ui/production/GenerationForm.h"

#include "core/Graphemes.h"
#include "core/NumberText.h"
#include "core/rules/ModelOptions.h"
#include "store/AppStore.h"

#include <algorithm>
#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

const QStringList GenerationForm::sectionTypes{QStringLiteral("image"), QStringLiteral("video"),
                                               QStringLiteral("audio")};

GenerationForm::GenerationForm(AppStore *store, GenerationInputs inputs, Clock clock, QObject *parent)
    : QObject(parent), m_store(store), m_inputs(std::move(inputs)),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); }))
{
    m_started = m_clock();
    // A reference task may already be running when the form is created, so its state is recorded
    // before the signals are connected.
    m_taskWasRunning = referenceTaskRunning();
    connect(store, &AppStore::associatingChanged, this, &GenerationForm::referenceTaskStateChanged);
    connect(store, &AppStore::extractingReferencesChanged, this, &GenerationForm::referenceTaskStateChanged);
    // These signals change nothing held here, but enabled states and texts are derived from the
    // store, so listeners have to read them again.
    for (auto signal : {&AppStore::busyChanged, &AppStore::errorChanged, &AppStore::receiptsChanged})
        connect(store, signal, this, &GenerationForm::changed);
}

// ---- setup and state

AppStore *GenerationForm::store() const
{
    return m_store;
}

std::optional<JSON> GenerationForm::defaultModel(const QList<JSON> &models)
{
    if (models.isEmpty())
        return std::nullopt;
    // The first model flagged as default wins, and without a flag the first in the list does.
    for (const JSON &model : models) {
        if (model.isObject() && model.size() > 0 && model.flag(u"isDefault"))
            return model;
    }
    return models.first();
}

void GenerationForm::setup()
{
    // A second call must not overwrite edits with the initial content.
    if (m_initialized)
        return;
    m_initialized = true;
    if (const std::optional<JSON> picked = defaultModel(m_inputs.models))
        setModelID(picked->id());
    assignContent(m_inputs.initialPrompt, m_inputs.initialReferences);
    // setModelID fills in the defaults when the id changes. This call covers the cases where it
    // did not, such as an empty model list, and emits nothing if the options are equal.
    setOptions(ModelOptions::defaults(configuration(), JSON::object()));
}

QString GenerationForm::uploadKind(MediaKind kind) const
{
    // A mapping supplied with the inputs takes precedence over the names below.
    if (m_inputs.uploadKind)
        return m_inputs.uploadKind(kind);
    switch (kind) {
    case MediaKind::video:
        return QStringLiteral("reference-video");
    case MediaKind::audio:
        return QStringLiteral("reference-audio");
    case MediaKind::image:
    case MediaKind::script:
        break;
    }
    return QStringLiteral("common");
}

// ---- derived values

JSON GenerationForm::model() const
{
    for (const JSON &model : m_inputs.models) {
        if (model.id() == m_modelID)
            return model;
    }
    // An id that matches no model falls back to the first one, so the result need not carry
    // m_modelID.
    return m_inputs.models.isEmpty() ? JSON::object() : m_inputs.models.first();
}

bool GenerationForm::referenceTaskRunning() const
{
    return m_store && (m_store->associating() || m_store->extractingReferences());
}

qint64 GenerationForm::maxFor(const QString &mediaType) const
{
    // A missing maximum reads as 0, which disables uploads of that type and makes confirm reject a
    // reference of it. The limits depend on the chosen options as well as on the model.
    return ModelOptions::referenceLimits(configuration(), m_options).obj(mediaType).integer(u"max").value_or(0);
}

qint64 GenerationForm::count(const QString &mediaType) const
{
    return std::count_if(m_refs.cbegin(), m_refs.cend(),
                         [&mediaType](const JSON &reference) { return reference.text(u"mediaType") == mediaType; });
}

QList<JSON> GenerationForm::visibleFields() const
{
    QList<JSON> result;
    for (const JSON &field : ModelOptions::fields(configuration(), m_options)) {
        if (!field.isObject() || ModelOptions::visible(field))
            result << field;
    }
    return result;
}

QString GenerationForm::currentOptionLabel(const JSON &field) const
{
    const JSON current = m_options[field.text(u"key")];
    for (const JSON &option : field.rows(u"options")) {
        if (option[u"value"] == current)
            return option.text(u"label");
    }
    return QStringLiteral("选择");
}

// ---- what the controls allow

bool GenerationForm::modelChoiceEnabled() const
{
    return !m_store->busy() && m_inputs.models.size() >= 2;
}

bool GenerationForm::fieldEnabled(const JSON &field) const
{
    return !m_store->busy() && !field.flag(u"disabled");
}

bool GenerationForm::editingEnabled() const
{
    return !m_store->busy();
}

bool GenerationForm::uploadEnabled(const QString &mediaType) const
{
    // Strictly below the maximum: with a maximum of 3, a third reference can be added while 2 are
    // present, but not a fourth.
    return !m_store->busy() && count(mediaType) < maxFor(mediaType);
}

bool GenerationForm::projectMaterialsEnabled() const
{
    const QString image = QStringLiteral("image");
    return !m_store->busy() && count(image) < maxFor(image);
}

bool GenerationForm::extractEnabled() const
{
    // The extra hold is optional; without it the shared task rule decides alone.
    return referenceTaskEnabled() && !(m_inputs.extractHeld && m_inputs.extractHeld());
}

bool GenerationForm::associateEnabled() const
{
    return referenceTaskEnabled() && !m_prompt.isEmpty();
}

bool GenerationForm::referenceTaskEnabled() const
{
    // Tests that images are accepted at all, not that a slot is free, so both tasks stay available
    // when the image references are full.
    return !m_store->busy() && !referenceTaskRunning() && maxFor(QStringLiteral("image")) != 0;
}

bool GenerationForm::confirmEnabled() const
{
    // Prompt, options and reference counts are left out on purpose of this test: confirm checks
    // them and tells the user what to correct.
    return !m_store->busy() && !m_inputs.models.isEmpty() && !referenceTaskRunning();
}

bool GenerationForm::closeEnabled() const
{
    return !referenceTaskRunning();
}

bool GenerationForm::interactiveDismissEnabled() const
{
    // Stricter than closeEnabled: a busy store blocks this way out too.
    return !referenceTaskRunning() && !m_store->busy();
}

// ---- texts

QString GenerationForm::modelName() const
{
    const QString name = model().text(u"name");
    return name.isEmpty() ? QStringLiteral("暂无可用模型") : name;
}

QString GenerationForm::referencesChipLabel() const
{
    return QStringLiteral("参考素材 · %1").arg(m_refs.size());
}

QString GenerationForm::confirmTitle() const
{
    return m_store->busy() ? QStringLiteral("处理中…") : QStringLiteral("确认生成");
}

QString GenerationForm::footerError() const
{
    // While the store has an error, it hides the form's own message.
    if (const std::optional<QString> &storeError = m_store->error())
        return *storeError;
    return m_error;
}

QString GenerationForm::waitingLine() const
{
    const QString what = m_store->extractingReferences() ? QStringLiteral("正在提取参考素材")
                                                          : QStringLiteral("正在关联素材");
    // Clamped at zero in case the clock is set back. Division drops the fraction, so 2999 ms shows
    // as 2 seconds.
    const qint64 seconds = std::max<qint64>(0, (m_clock() - m_started) / 1000);
    return what + QStringLiteral(" · 已等待 %1 秒\n文本模型处理中，请勿重复提交。").arg(seconds);
}

// ---- model and options

void GenerationForm::setTab(const QString &tab)
{
    if (m_tab == tab)
        return;
    m_tab = tab;
    emit changed();
}

void GenerationForm::chooseModel(const QString &id)
{
    setModelID(id);
}

void GenerationForm::setModelID(const QString &id)
{
    // Choosing the current model again keeps the options already set instead of resetting them.
    if (m_modelID == id)
        return;
    m_modelID = id;
    m_error.clear();
    // Values of another model mean nothing here, even under a shared key.
    m_options = ModelOptions::defaults(configuration(), JSON::object());
    emit changed();
}

void GenerationForm::setOptions(JSON options)
{
    // Equal options stay silent, so a control that writes its value back on changed() does not set
    // off another round.
    if (m_options == options)
        return;
    m_options = std::move(options);
    emit changed();
}

void GenerationForm::chooseOption(const JSON &field, const QString &key)
{
    const QList<JSON> entries = field.rows(u"options");
    // The key is matched against the option's text, but the option's own JSON value is what gets
    // stored, so its type survives the trip through the control. An unknown key changes nothing.
    const auto entry = std::find_if(entries.cbegin(), entries.cend(),
                                    [&key](const JSON &option) { return option.text(u"value") == key; });
    if (entry == entries.cend())
        return;
    JSON options = m_options.isObject() ? m_options : JSON::object();
    options.set(field.text(u"key"), (*entry)[u"value"]); // null (no value) removes the key
    // Rules may hang on the chosen value; fields it invalidated fall back to their defaults.
    setOptions(ModelOptions::defaults(configuration(), options));
}

void GenerationForm::setSwitch(const JSON &field, bool on)
{
    // The edit goes into a copy, so setOptions can still compare it with the old value. Unlike in
    // chooseOption, the other options are stored as they are.
    JSON options = m_options.isObject() ? m_options : JSON::object();
    options.set(field.text(u"key"), JSON(on));
    setOptions(options);
}

std::optional<double> GenerationForm::decimal(const QString &text)
{
    // Only plain decimal notation: the number reader would also take hexadecimal and "inf".
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?([eE][+-]?[0-9]+)?$"));
    // A decimal point needs digits on both sides: "0.5" and "-2e3" pass, "5." and ".5" do not.
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const std::optional<double> value = NumberText::toDouble(text);
    // Well-formed text can still exceed the range of a double, as "1e999" does, and JSON has no
    // way to write infinity.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

// Returns the text the input should show afterwards. Text that is not a number leaves the options
// alone, so after "12" has been stored, "12x" gives back the stored value. Empty text removes the
// key and gives an empty string.
QString GenerationForm::enterText(const JSON &field, const QString &text)
{
    JSON options = m_options.isObject() ? m_options : JSON::object();
    const QString key = field.text(u"key");
    if (text.isEmpty()) {
        options.remove(key);
        setOptions(options);
    } else if (const std::optional<double> number = decimal(text)) {
        options.set(key, JSON(*number));
        setOptions(options);
    }
    return fieldText(field);
}

QString GenerationForm::fieldText(const JSON &field) const
{
    const JSON value = m_options[field.text(u"key")];
    return value.isNull() ? QString() : value.stringValue();
}

// ---- confirmation

JSON GenerationForm::body() const
{
    QStringList materialIds;
    for (const JSON &reference : m_refs) {
        const QString id = reference.text(u"materialId");
        // A material shared by several references is listed once, in order of first use: ids a, b,
        // a give a, b. References without an id still travel in the references list.
        if (!id.isEmpty() && !materialIds.contains(id))
            materialIds << id;
    }
    return JSON::object({{QStringLiteral("modelId"), JSON(m_modelID)},
                         {QStringLiteral("prompt"), JSON(m_prompt)},
                         {QStringLiteral("options"), m_options},
                         {QStringLiteral("references"), JSON(m_refs)},
                         {QStringLiteral("materialIds"), JSON::list(materialIds)}});
}

// Switches the tab along with the message, so the user lands where the problem can be corrected.
void GenerationForm::fail(const QString &message, const QString &tab)
{
    m_error = message;
    m_tab = tab;
    emit changed();
}

// Stops at the first problem and reports that one alone. True means the checks passed; it says
// nothing about how the submission turns out.
bool GenerationForm::confirm()
{
    const JSON configuration = this->configuration();
    // Counted first, reported after the prompt and the options.
    const JSON limits = ModelOptions::referenceLimits(configuration, m_options);
    bool countsWrong = false;
    for (const QString &type : sectionTypes) {
        const qint64 present = count(type);
        const std::optional<qint64> minimum = limits.obj(type).has(u"min") ? limits.obj(type).integer(u"min")
                                                                          : std::nullopt;
        // Without a stated minimum, having no references is fine. With a minimum of 1 and a
        // maximum of 3, counts of 0 and 4 fail.
        if (present > maxFor(type) || (minimum && present < *minimum))
            countsWrong = true;
    }
    if (m_prompt.trimmed().isEmpty()) {
        fail(QStringLiteral("请填写提示词"), promptTab);
        return false;
    }
    if (const std::optional<JSON> field = ModelOptions::invalidField(configuration, m_options)) {
        fail(QStringLiteral("请检查") + field->text(u"label"), parametersTab);
        return false;
    }
    if (countsWrong) {
        fail(QStringLiteral("参考素材数量不符合当前模型要求，请调整后重试"), referencesTab);
        return false;
    }
    const JSON generation = body();
    if (m_inputs.submit)
        m_inputs.submit(generation);
    // Comes last because a receiver may dispose of the form in response; no member is used after
    // it.
    if (m_inputs.closeOnSubmit)
        emit closeRequested();
    return true;
}

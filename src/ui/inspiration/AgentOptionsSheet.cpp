/*
 * Shows one button per option field and lets the user pick a candidate for it in a second sheet. A
 * click runs choose(), whose sheet calls back into select(); that changes the sheet's own copy of
 * the options and refreshes the rows. Only save() hands the copy to the callback, so leaving the
 * sheet any other way discards the edits. The rows are matched to fields() by index, so both must
 * keep the same order.
 */
#include "ui/inspiration/AgentOptionsSheet.h"

#include "ui/kit/controls/SurfaceCard.h"
#include "ui/kit/sheets/ChoiceSheet.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Tone.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

const QList<AgentOptionsSheet::Field> &AgentOptionsSheet::fields()
{
    // Built once, on the first call. The keys serve as option keys, as button object names and as
    // selectors in choices(), and the order here is the order on screen.
    static const QList<Field> list{{QStringLiteral("agentModelId"), QStringLiteral("文本模型")},
                                   {QStringLiteral("imageModelId"), QStringLiteral("图片模型")},
                                   {QStringLiteral("videoModelId"), QStringLiteral("视频模型")},
                                   {QStringLiteral("skillId"), QStringLiteral("创作技能")}};
    return list;
}

AgentOptionsSheet::AgentOptionsSheet(JSON models, QList<JSON> skills, JSON initial, std::function<void(JSON)> save,
                                     QWidget *parent)
    : SheetDialog(parent), m_models(std::move(models)), m_skills(std::move(skills)), m_options(std::move(initial)),
      m_save(std::move(save))
{
    setObjectName(QStringLiteral("agentOptionsSheet"));
    setNavigationTitle(QStringLiteral("Agent 偏好"));
    addCancelButton();
    m_done = addConfirmButton(QStringLiteral("完成"));
    m_done->setObjectName(QStringLiteral("saveAgentOptions"));
    connect(m_done, &QPushButton::clicked, this, &AgentOptionsSheet::save);

    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 8, 20, 20);
    auto *list = new SurfaceCard(0, content);
    list->content()->setContentsMargins(4, 4, 4, 4);
    for (const auto &[key, label] : fields()) {
        auto *button = new QPushButton(list);
        button->setObjectName(key);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(52);
        auto *column = new QVBoxLayout(button);
        column->setContentsMargins(12, 8, 12, 8);
        column->setSpacing(4);
        auto *caption = new QLabel(label, button);
        caption->setFont(Fonts::caption());
        Tones::apply(caption, Tone::muted);
        auto *value = new QLabel(button);
        value->setFont(Fonts::body());
        Tones::apply(value, Tone::text);
        column->addWidget(caption);
        column->addWidget(value);
        list->content()->addWidget(button);
        // The lambda holds its own copy of the key, because it runs long after the loop has ended.
        connect(button, &QPushButton::clicked, this, [this, key = key] { choose(key); });
        m_rows.append({button, value});
    }
    layout->addWidget(list);
    auto *footer = new QLabel(QStringLiteral("未指定时由 Agent 自动选择模型与技能。"), content);
    footer->setFont(Fonts::footnote());
    footer->setWordWrap(true);
    Tones::apply(footer, Tone::muted);
    layout->addWidget(footer);
    layout->addStretch(1);
    body()->addWidget(content);
    // Must follow the loop: the value labels are still empty, and updateValues() expects a row for
    // every field.
    updateValues();
}

// Model lists sit one level down, so "imageModelId" reads the "list" rows of the "image" object.
// The last return serves "videoModelId" and any key not named above, so a new field needs its own
// branch.
QList<JSON> AgentOptionsSheet::choices(const QString &key) const
{
    if (key == u"skillId")
        return m_skills;
    if (key == u"agentModelId")
        return m_models.obj(u"llm").rows(u"list");
    if (key == u"imageModelId")
        return m_models.obj(u"image").rows(u"list");
    return m_models.obj(u"video").rows(u"list");
}

// Looks up the stored id among the candidates to find its name. An id that is not among them also
// shows as automatic; this affects only the display, and the stored id stays in the options.
QString AgentOptionsSheet::valueText(const QString &key) const
{
    const QString stored = m_options.text(key);
    for (const JSON &candidate : choices(key)) {
        if (candidate.text(u"id") == stored)
            return candidate.text(u"name");
    }
    return QStringLiteral("自动选择");
}

// Returns null for a key that is not in fields().
QPushButton *AgentOptionsSheet::fieldButton(const QString &key) const
{
    for (int index = 0; index < fields().size(); ++index) {
        if (fields()[index].first == key)
            return m_rows[index].first;
    }
    return nullptr;
}

void AgentOptionsSheet::updateValues()
{
    for (int index = 0; index < fields().size(); ++index) {
        const QString value = valueText(fields()[index].first);
        m_rows[index].second->setText(value);
        // The button has no text of its own, only child labels, so caption and value are joined
        // into the name a screen reader announces.
        m_rows[index].first->setAccessibleName(fields()[index].second + QStringLiteral("：") + value);
    }
}

void AgentOptionsSheet::choose(const QString &key)
{
    // One choice sheet at a time. The pointer clears itself when the sheet is deleted, which
    // WA_DeleteOnClose brings about on closing, so the next click can open a new one.
    if (m_choice)
        return;
    QString title;
    for (const auto &[fieldKey, label] : fields()) {
        if (fieldKey == key)
            title = label;
    }
    QList<ChoiceSheet::Choice> list;
    for (const JSON &candidate : choices(key))
        list.append({candidate.text(u"id"), candidate.text(u"name")});
    // The callback captures the key by value, since the parameter is a reference that may be gone
    // by the time the user chooses.
    m_choice = new ChoiceSheet(title, list, m_options.text(key), QStringLiteral("自动选择"),
                               [this, key](QString choice) { select(key, choice); }, this);
    m_choice->setAttribute(Qt::WA_DeleteOnClose);
    m_choice->open();
}

void AgentOptionsSheet::select(const QString &key, const QString &choice)
{
    // The initial options may be something other than an object, such as null; they are then
    // replaced by an empty object that can hold keys.
    if (!m_options.isObject())
        m_options = JSON::object();
    // Automatic is stored as a missing key, not as an empty value.
    if (choice.isEmpty())
        m_options.remove(key);
    else
        m_options.set(key, choice);
    updateValues();
}

void AgentOptionsSheet::save()
{
    if (!m_options.isObject())
        m_options = JSON::object();
    // The mode is derived from the skill at saving time, replacing any earlier value: a skillId of
    // "s1" gives "manual", none gives "auto".
    m_options.set(QStringLiteral("skillMode"),
                  m_options.text(u"skillId").isEmpty() ? QStringLiteral("auto") : QStringLiteral("manual"));
    // The callback is optional, and it receives the options before the dialog closes as accepted.
    if (m_save)
        m_save(m_options);
    accept();
}

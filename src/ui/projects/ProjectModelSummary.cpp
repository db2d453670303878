/*
 * Shows which model a project has chosen for each type, and whether those choices are complete, by
 * running the project's JSON through the rules of ProjectModels. The constructor builds the labels
 * once; after that showProject() only rewrites their texts and visibility. Two things drive
 * updates: setProject() with changed data, and the store's busy signal, which touches the edit
 * button alone. The card changes no data itself, as a click is passed on as editRequested.
 */
#include "ui/projects/ProjectModelSummary.h"

#include "store/AppStore.h"
#include "store/PageKeys.h"
#include "ui/kit/controls/ErrorText.h"
#include "ui/kit/controls/SecondaryButton.h"
#include "ui/kit/controls/SurfaceCard.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Tone.h"
#include "ui/projects/ProjectModels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ProjectModelSummary::ProjectModelSummary(AppStore *store, const JSON &project, QWidget *parent)
    : QWidget(parent), m_store(store), m_project(project)
{
    setObjectName(QStringLiteral("modelSummary"));
    auto *card = new SurfaceCard(12, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);

    auto *top = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("项目模型"), card);
    title->setFont(Fonts::headline());
    Tones::apply(title, Tone::text);
    m_state = new QLabel(card);
    m_state->setObjectName(QStringLiteral("modelState"));
    m_state->setFont(Fonts::footnote());
    titles->addWidget(title);
    titles->addWidget(m_state);
    m_edit = new SecondaryButton(QStringLiteral("配置模型"), false, card);
    m_edit->setObjectName(QStringLiteral("configureModels"));
    connect(m_edit, &QPushButton::clicked, this, &ProjectModelSummary::editRequested);
    top->addLayout(titles, 1);
    top->addWidget(m_edit, 0, Qt::AlignVCenter);
    card->content()->addLayout(top);

    // One label pair is built per entry of projectModelTypes(), and the value labels are appended
    // in that order. showProject() later pairs them with the types by index, so both loops must
    // walk the same table.
    for (const ProjectModelType &entry : projectModelTypes()) {
        auto *stack = new QVBoxLayout;
        stack->setSpacing(4);
        auto *label = new QLabel(entry.label, card);
        label->setFont(Fonts::footnote());
        Tones::apply(label, Tone::muted);
        auto *value = new QLabel(card);
        value->setObjectName(QStringLiteral("modelValue_") + entry.type);
        value->setFont(Fonts::body());
        value->setWordWrap(true);
        Tones::apply(value, Tone::text);
        stack->addWidget(label);
        stack->addWidget(value);
        card->content()->addLayout(stack);
        m_values.append(value);
    }
    m_error = new ErrorText({}, card);
    m_error->setObjectName(QStringLiteral("modelsError"));
    m_empty = new QLabel(QStringLiteral("暂无可用模型，请刷新后重试"), card);
    m_empty->setObjectName(QStringLiteral("modelsEmpty"));
    m_empty->setFont(Fonts::body());
    Tones::apply(m_empty, Tone::muted);
    card->content()->addWidget(m_error);
    card->content()->addWidget(m_empty);

    // The store may be null; the card then works without busy tracking and the button depends on
    // the model list alone.
    if (m_store)
        connect(m_store, &AppStore::busyChanged, this, &ProjectModelSummary::updateEnabled);
    // Must come last, because it writes to the labels, the button and the value list created
    // above.
    showProject();
}

void ProjectModelSummary::setProject(const JSON &project)
{
    // Equal data is dropped, so a reload that brings nothing new does not touch the labels.
    if (project == m_project)
        return;
    m_project = project;
    showProject();
}

void ProjectModelSummary::showProject()
{
    // Readiness is worked out against the current model list, so a project falls back to the muted
    // state when a chosen model leaves the list, even though its preset is unchanged.
    const bool ready = projectModelsReady(m_project);
    m_state->setText(ready ? QStringLiteral("已配置") : QStringLiteral("解析前需配置模型"));
    Tones::apply(m_state, ready ? Tone::green : Tone::muted);
    const QList<ProjectModelType> &types = projectModelTypes();
    for (qsizetype i = 0; i < types.size(); ++i)
        m_values[i]->setText(presetModelText(m_project, types[i].type));
    const QString error = m_project.text(PageKeys::projectModelsError);
    const bool noModels = m_project.obj(PageKeys::projectModels).rows(u"list").isEmpty();
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    // The error wins over the empty notice: when loading the list failed, an empty list says
    // nothing about whether models exist. At most one of the two labels is shown.
    m_empty->setVisible(error.isEmpty() && noModels);
    updateEnabled();
}

void ProjectModelSummary::updateEnabled()
{
    // m_store is a QPointer and turns null when the store is destroyed, which counts as not busy.
    const bool busy = m_store && m_store->busy();
    // Without listed models there is nothing to choose from, so the button stays off. An error
    // text alone does not disable it while rows are present.
    m_edit->setEnabled(!busy && !m_project.obj(PageKeys::projectModels).rows(u"list").isEmpty());
}

QString ProjectModelSummary::stateText() const
{
    return m_state->text();
}

QStringList ProjectModelSummary::valueTexts() const
{
    QStringList texts;
    for (QLabel *value : m_values)
        texts.append(value->text());
    return texts;
}

QString ProjectModelSummary::problemText() const
{
    // isHidden() reads the label's own flag, whereas isVisible() would also be false while the
    // card or its window is not on screen. The answer therefore holds before the page is shown.
    if (!m_error->isHidden())
        return m_error->text();
    return m_empty->isHidden() ? QString() : m_empty->text();
}

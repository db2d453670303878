/*
 * Stacks the model summary above one text card per settings group and passes their edit requests
 * on as signals. The group key ties the parts together: it picks the title, names the widget,
 * indexes m_sections and is the argument of editRequested. The text cards start empty and are
 * filled by setProject.
 */
#include "ui/projects/SettingsPanel.h"

#include "ui/projects/ProjectModelSummary.h"
#include "ui/projects/ProjectSettings.h"
#include "ui/projects/SettingSection.h"

#include <QVBoxLayout>

SettingsPanel::SettingsPanel(AppStore *store, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    m_models = new ProjectModelSummary(store, JSON::object(), this);
    connect(m_models, &ProjectModelSummary::editRequested, this, &SettingsPanel::configureModels);
    layout->addWidget(m_models);
    for (const QString &group : {QStringLiteral("basic"), QStringLiteral("visual"), QStringLiteral("prompt")}) {
        auto *section = new SettingSection(store, ProjectSettings::title(group), {}, this);
        section->setObjectName(QStringLiteral("setting_") + group);
        // The key is captured by value, since the loop variable no longer exists when the button
        // is clicked.
        connect(section, &SettingSection::editRequested, this, [this, group] { emit editRequested(group); });
        layout->addWidget(section);
        m_sections.insert(group, section);
    }
}

void SettingsPanel::setProject(const JSON &project, const JSON &options)
{
    m_models->setProject(project);
    // The map runs in key order (basic, prompt, visual), not screen order, which makes no
    // difference because each text is fetched by key.
    for (auto it = m_sections.cbegin(); it != m_sections.cend(); ++it)
        it.value()->setContent(ProjectSettings::body(it.key(), project, options));
}

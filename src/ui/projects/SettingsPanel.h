#pragma once

#include "core/JSON.h"

#include <QMap>
#include <QWidget>

class AppStore;
class ProjectModelSummary;
class SettingSection;

// The setup page's second section: the model card and the basic, visual and prompt cards.
class SettingsPanel final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPanel(AppStore *store, QWidget *parent = nullptr);

    // `options`: the workspace options, for the visual card's style label.
    void setProject(const JSON &project, const JSON &options);

    ProjectModelSummary *models() const { return m_models; }
    SettingSection *section(const QString &group) const { return m_sections.value(group); }

signals:
    void configureModels();
    void editRequested(const QString &group);

private:
    ProjectModelSummary *m_models;
    QMap<QString, SettingSection *> m_sections;
};

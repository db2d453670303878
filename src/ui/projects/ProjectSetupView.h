#pragma once

#include "core/JSON.h"
#include "core/LocalFile.h"
#include "store/Route.h"
#include "ui/kit/page/PageLifecycle.h"

#include <QWidget>

class AppStore;
class ChipTabs;
class ConfirmationAlert;
class MediaPicker;
class PageContext;
class PageModel;
class ProjectHeader;
class ScriptSection;
class SettingsPanel;
class SheetPresenter;
class TaskBanner;

// The setup tab of a project: the script, its analysis into episodes and the project's models
// and creative settings, in two sections chosen by chips.
class ProjectSetupView final : public QWidget {
    Q_OBJECT
public:
    // `interval`: the pause between status refreshes while the analysis runs.
    ProjectSetupView(PageContext &context, Route route,
                     std::chrono::milliseconds interval = PageLifecycle::defaultInterval, QWidget *parent = nullptr);

    PageModel *page() const { return m_page; }
    // "script" or "settings"; empty until the first load.
    QString section() const { return m_section; }
    void setSection(const QString &section);
    ChipTabs *chips() const { return m_chips; }
    ProjectHeader *header() const { return m_header; }
    TaskBanner *banner() const { return m_banner; }
    ScriptSection *scriptSection() const { return m_script; }
    SettingsPanel *settingsPanel() const { return m_settings; }
    SheetPresenter *sheets() const { return m_sheets; }
    ConfirmationAlert *confirmation() const { return m_confirmation; }
    MediaPicker *picker() const { return m_picker; }

    // Opens the form of a settings group ("basic", "visual", "prompt").
    void edit(const QString &group);
    // Uploads a picked script for this project, then reloads.
    void uploadScript(LocalFile file);

private:
    void refresh();
    void showTask();
    void reload();
    void pickScript();
    void confirmAnalysis();
    void configureModels();
    void saveForm(JSON values);

    PageContext &m_context;
    AppStore *m_store;
    PageModel *m_page;
    QString m_section;
    QWidget *m_loadedContent;
    ProjectHeader *m_header;
    TaskBanner *m_banner;
    ChipTabs *m_chips;
    ScriptSection *m_script;
    SettingsPanel *m_settings;
    SheetPresenter *m_sheets;
    ConfirmationAlert *m_confirmation;
    MediaPicker *m_picker;
};

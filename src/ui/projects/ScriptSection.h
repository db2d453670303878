#pragma once

#include "core/JSON.h"

#include <QPointer>
#include <QWidget>

class AppStore;
class ProjectModelSummary;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The setup page's first section: the script card, the model card and the analysis card with
// its counts, progress, phases, button and the first missing precondition. It only shows the
// project and reports what the user asked for; the page acts.
class ScriptSection final : public QWidget {
    Q_OBJECT
public:
    ScriptSection(AppStore *store, QWidget *parent = nullptr);

    void setProject(const JSON &project);
    // Whether the analysis's last outcome is unknown and unsettled: its button waits.
    void setAnalysisHeld(bool held);

    QLabel *scriptTitle() const { return m_scriptTitle; }
    QLabel *scriptDetail() const { return m_scriptDetail; }
    QPushButton *replaceButton() const { return m_replace; }
    QPushButton *chooseButton() const { return m_choose; }
    ProjectModelSummary *models() const { return m_models; }
    QLabel *message() const { return m_message; }
    QLabel *countLine() const { return m_count; }
    QProgressBar *progress() const { return m_progress; }
    QLabel *waiting() const { return m_waiting; }
    QPushButton *analyzeButton() const { return m_analyze; }
    QLabel *hintLabel() const { return m_hint; }
    QPushButton *styleButton() const { return m_style; }
    // "label|state" for each phase row shown.
    QStringList phaseTexts() const;

signals:
    void pickScript();
    void configureModels();
    void analyze();
    void editVisual();

protected:

private:
    QWidget *buildScriptCard();
    QWidget *buildAnalysisCard();
    void showProject();
    void updateEnabled();

    QPointer<AppStore> m_store;
    JSON m_project = JSON::object();
    bool m_analysisHeld = false;
    QLabel *m_symbol;
    QLabel *m_scriptTitle;
    QLabel *m_scriptDetail;
    QPushButton *m_replace;
    QPushButton *m_choose;
    ProjectModelSummary *m_models;
    QLabel *m_message;
    QLabel *m_count;
    QProgressBar *m_progress;
    QLabel *m_waiting;
    QWidget *m_phaseHost;
    QVBoxLayout *m_phases;
    QPushButton *m_analyze;
    QLabel *m_hint;
    QPushButton *m_style;
};

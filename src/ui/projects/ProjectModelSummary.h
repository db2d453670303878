#pragma once

#include "core/JSON.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class AppStore;
class ErrorText;
class QLabel;
class QPushButton;

// The card of a project's three models on the setup page: whether they are configured, the
// chosen model of each type and the model list's own trouble; "配置模型" asks for the sheet.
class ProjectModelSummary final : public QWidget {
    Q_OBJECT
public:
    ProjectModelSummary(AppStore *store, const JSON &project, QWidget *parent = nullptr);

    void setProject(const JSON &project);

    QPushButton *editButton() const { return m_edit; }
    QString stateText() const;
    QStringList valueTexts() const;
    QString problemText() const;

signals:
    void editRequested();

private:
    void showProject();
    void updateEnabled();

    QPointer<AppStore> m_store;
    JSON m_project;
    QLabel *m_state;
    QPushButton *m_edit;
    QList<QLabel *> m_values;
    ErrorText *m_error;
    QLabel *m_empty;
};

#pragma once

#include "core/JSON.h"
#include "ui/kit/sheets/SheetDialog.h"

#include <QList>
#include <QMap>
#include <QPointer>

#include <functional>

class AppStore;
class QLabel;
class QPushButton;
class SheetPresenter;

// The sheet in which the user chooses the project's text, image and video models. It starts
// from the project's saved choices every time it is built; "保存" is offered only once every
// type has a listed model, and hands the body with all three ids to `submit`.
class ProjectModelsSheet final : public SheetDialog {
    Q_OBJECT
public:
    ProjectModelsSheet(AppStore *store, JSON project, std::function<void(JSON)> submit, QWidget *parent = nullptr);

    const QMap<QString, QString> &selected() const { return m_selected; }
    // Opens the choice list of a type.
    void choose(const QString &type);
    void pick(const QString &type, const QString &id);
    void save();

    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *row(const QString &type) const;
    QString valueText(const QString &type) const;
    SheetPresenter *choices() const { return m_choices; }

public slots:
    void reject() override;

private:
    void showSelection();
    void updateEnabled();

    QPointer<AppStore> m_store;
    JSON m_project;
    std::function<void(JSON)> m_submit;
    QMap<QString, QString> m_selected;
    QMap<QString, QPushButton *> m_rows;
    QMap<QString, QLabel *> m_values;
    QPushButton *m_cancel;
    QPushButton *m_save;
    SheetPresenter *m_choices;
};

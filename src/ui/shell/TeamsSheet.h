#pragma once

#include "core/JSON.h"
#include "ui/kit/sheets/FormSheet.h"
#include "ui/kit/sheets/SheetDialog.h"

#include <QPointer>

#include <QCoro/QCoroTask>

class AppStore;
class EmptyState;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// The workspace sheet: every workspace with its description, the current one checked; choosing
// one switches to it and closes the sheet. The list reloads when the sheet is shown and on
// "刷新"; "创建工作空间" opens a form over the sheet and creates through the store.
class TeamsSheet final : public SheetDialog {
    Q_OBJECT
public:
    explicit TeamsSheet(AppStore *store, QWidget *parent = nullptr);

    // Reloads the workspace list; failures go to the store. Returns at once.
    void reload();
    bool loading() const { return m_loading; }

    QList<QPushButton *> teamRows() const;
    EmptyState *emptyState() const { return m_empty; }
    QProgressBar *loadingIndicator() const { return m_spinner; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *createButton() const { return m_create; }
    // The create form while it is shown.
    FormSheet *form() const { return m_form; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Runs on after the sheet is gone, so a late failure still reaches the store.
    static QCoro::Task<void> runReload(QPointer<AppStore> store, QPointer<TeamsSheet> sheet);
    void setLoading(bool loading);
    void rebuild();
    void updateBusy();
    void updatePlaceholder();
    void openCreateForm();
    QPushButton *makeRow(const JSON &entry, bool current, QWidget *parent);

    AppStore *m_store;
    bool m_loading = false;
    bool m_reloadedOnShow = false;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
    QList<QPointer<QPushButton>> m_rows;
    EmptyState *m_empty = nullptr;
    QProgressBar *m_spinner = nullptr;
    QWidget *m_divider = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_create = nullptr;
    QPointer<FormSheet> m_form;
};

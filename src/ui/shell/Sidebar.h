#pragma once

#include "ui/shell/SidebarItem.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AccountFooter;
class AppStore;
class InspirationStore;
class PageContext;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class SidebarRow;
class WorkspaceMenu;

// The sidebar column of the main window: the workspace menu, the new-creation button, the
// area rows, the recent creations of the inspiration store and the account footer. It keeps
// no selection of its own: the selection is read from and written to the application store's
// area and the inspiration store's open conversation.
class Sidebar final : public QWidget {
    Q_OBJECT
public:
    explicit Sidebar(PageContext &context, QWidget *parent = nullptr);

    // Derived from the two stores on every read; never absent.
    std::optional<SidebarItem> selection() const;
    // Switches area and opens conversations as the item asks; no value does nothing.
    void setSelection(std::optional<SidebarItem> item);

    WorkspaceMenu *workspaceMenu() const { return m_workspaceMenu; }
    QPushButton *newCreationButton() const { return m_newCreation; }
    AccountFooter *footer() const { return m_footer; }
    // The area rows (inspiration, projects, assets) followed by one row per conversation.
    QList<SidebarRow *> rows() const;
    SidebarRow *row(const SidebarItem &item) const;
    // "加载中…" or "暂无创作记录" while there are no conversations; hidden otherwise.
    QLabel *listStatus() const { return m_listStatus; }
    QPushButton *moreButton() const { return m_more; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    SidebarRow *makeRow(const SidebarItem &item, const QString &title, const QString &icon, QWidget *parent);
    void rebuildConversations();
    void updateSelection();
    void updateListState();
    void updateNewCreation();
    void fitListMargin();

    AppStore *m_store;
    QPointer<InspirationStore> m_inspiration;
    WorkspaceMenu *m_workspaceMenu = nullptr;
    QPushButton *m_newCreation = nullptr;
    QScrollArea *m_scroll = nullptr;
    QList<std::pair<SidebarItem, SidebarRow *>> m_areaRows;
    QList<std::pair<SidebarItem, QPointer<SidebarRow>>> m_conversationRows;
    QLabel *m_caption = nullptr;
    QLabel *m_listStatus = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QVBoxLayout *m_conversationList = nullptr;
    QPushButton *m_more = nullptr;
    AccountFooter *m_footer = nullptr;
};

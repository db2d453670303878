#pragma once

#include "store/AppTab.h"

#include <QPointer>
#include <QWidget>

class AppStore;
class NavigationStackView;
class PageContext;
class QProgressBar;
class QSplitter;
class QStackedWidget;
class SheetDialog;
class Sidebar;

// The signed-in content of the main window: the sidebar column and the detail of the selected
// area in a splitter, the workspace sheet while the store asks for it, and a thin busy bar
// across the top while the store is busy or bootstrapping. The projects and profile areas are
// navigation stacks over the store's paths; switching areas keeps both stacks as they are.
class MainWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int sidebarMinimum = 220;
    static constexpr int sidebarIdeal = 248;
    static constexpr int sidebarMaximum = 320;

    explicit MainWindow(PageContext &context, QWidget *parent = nullptr);

    QSplitter *splitter() const { return m_splitter; }
    Sidebar *sidebar() const { return m_sidebar; }
    QWidget *area(AppTab tab) const;
    QWidget *currentArea() const;
    NavigationStackView *projectsStack() const { return m_projects; }
    NavigationStackView *profileStack() const { return m_profile; }
    QProgressBar *busyBar() const { return m_busyBar; }
    SheetDialog *teamsSheet() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void showArea();
    void updateBusy();
    void syncTeamsSheet();

    AppStore *m_store;
    QSplitter *m_splitter;
    Sidebar *m_sidebar;
    QStackedWidget *m_detail;
    NavigationStackView *m_inspiration;
    NavigationStackView *m_projects;
    NavigationStackView *m_assets;
    NavigationStackView *m_profile;
    QProgressBar *m_busyBar;
    QPointer<SheetDialog> m_teamsSheet;
};

#pragma once

#include "store/Route.h"

#include <QPointer>
#include <QWidget>

class AppStore;
class PageContext;
class QVBoxLayout;
class SegmentedPicker;

// The page of one project: a segmented choice between its episodes, setup, materials and
// finished videos, and the page of the chosen tab below it. Choosing a tab changes nothing on
// the navigation path; each tab's page is built anew whenever its tab is shown.
class ProjectContainer final : public QWidget {
    Q_OBJECT
public:
    ProjectContainer(PageContext &context, const Route &route, QWidget *parent = nullptr);

    QString projectID() const { return m_projectID; }
    // The tab shown: project, global, materials or player.
    Screen tab() const { return m_tab; }
    void setTab(Screen tab);
    QWidget *currentPage() const { return m_page; }
    SegmentedPicker *picker() const { return m_picker; }

    // The tab a screen shows: its own for the four tab screens, the episodes for any other.
    static Screen tabFor(Screen screen);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showTab();
    QWidget *buildPage(Screen tab);

    PageContext &m_context;
    AppStore *m_store;
    QString m_projectID;
    Screen m_tab;
    SegmentedPicker *m_picker;
    QVBoxLayout *m_body;
    QPointer<QWidget> m_page;
};

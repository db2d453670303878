#pragma once

#include "core/JSON.h"
#include "store/Staleness.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

class AdaptiveGrid;
class AppStore;
class EmptyState;
class PageContext;
class PageModel;
class PageStatus;
class ProjectCard;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class SheetPresenter;

// The root page of the projects area: the selected workspace's projects as a searchable grid
// of cards, each opening its project, and the new-project form.
class ProjectsView final : public QWidget {
    Q_OBJECT
public:
    explicit ProjectsView(PageContext &context, QWidget *parent = nullptr);

    // The rows of "list" the search shows, in service order. An empty search shows all; any
    // other search is trimmed of blanks (not of line breaks) and matches names only, ignoring
    // case; a search that trims to nothing matches nothing.
    static QList<JSON> shownProjects(const JSON &data, const QString &search);
    // The creation request's body for the form's values.
    static JSON creationBody(const JSON &values);

    PageModel *page() const { return m_page; }
    QLineEdit *searchField() const { return m_search; }
    QPushButton *createButton() const { return m_create; }
    SheetPresenter *sheets() const { return m_sheets; }
    QString countText() const;
    // The cards in grid order.
    QList<ProjectCard *> cards() const;

private:
    QWidget *buildToolbar();
    QWidget *buildNoWorkspace(QWidget *parent);
    void refresh();
    void updateGrid(const QList<JSON> &rows);
    void updateEnabled();
    void open(const QString &projectID);
    void push(const QString &projectID);
    void createProject();
    void submitProject(JSON values);
    void projectCreated(const JSON &answer, const Staleness &asked);

    PageContext &m_context;
    AppStore *m_store;
    PageModel *m_page;
    SheetPresenter *m_sheets;
    QLineEdit *m_search;
    QPushButton *m_create;
    QScrollArea *m_scroll;
    QWidget *m_noWorkspace;
    PageStatus *m_status;
    QLabel *m_count;
    EmptyState *m_empty;
    QWidget *m_gridHost;
    AdaptiveGrid *m_grid;
    QHash<QString, ProjectCard *> m_cards;
};

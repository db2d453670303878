/*
 * Shows the selected workspace's projects as a searchable grid of cards and starts new ones. Page
 * data, search text and team changes all lead to refresh(), which picks the rows, decides which
 * parts are visible and hands the rows to updateGrid(); a change of the store's busy state only
 * switches controls on or off. Cards are held in m_cards by project id and in the grid by
 * position, and updateGrid() keeps the two in step. Creation runs from the form through
 * submitProject() to projectCreated(), which opens the project by extending the store's path and
 * then reloads the list.
 */
#include "ui/projects/ProjectsView.h"

#include "store/AppStore.h"
#include "ui/kit/controls/AddButton.h"
#include "ui/kit/controls/ActionButton.h"
#include "ui/kit/controls/AdaptiveGrid.h"
#include "ui/kit/controls/AccessibleCollection.h"
#include "ui/kit/controls/EmptyState.h"
#include "ui/kit/controls/PageScroll.h"
#include "ui/kit/controls/SearchField.h"
#include "ui/kit/page/PageContext.h"
#include "ui/kit/page/PageLifecycle.h"
#include "ui/kit/page/PageModel.h"
#include "ui/kit/page/PageStatus.h"
#include "ui/kit/sheets/FormSheet.h"
#include "ui/kit/sheets/SheetPresenter.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/SymbolBinding.h"
#include "ui/kit/theme/Tone.h"
#include "ui/projects/ProjectCard.h"
#include "ui/projects/ProjectOptionFields.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Blanks are spaces, tabs and the other space separators; line breaks are not.
bool isBlank(QChar c)
{
    // The full-width space U+3000 is in this category, so it is trimmed as well; '\n' is a control
    // character and is kept.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// For "  a b " start stops at 2 and end at 5, which gives "a b". When all of the text is blank,
// start meets end and the result is empty.
QString trimmedOfBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

ProjectsView::ProjectsView(PageContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_store(context.store()),
      m_page(new PageModel(Route(Screen::projects), this)), m_sheets(new SheetPresenter(this))
{
    setObjectName(QStringLiteral("projectsView"));
    setWindowTitle(QStringLiteral("短剧创作"));

    m_scroll = new PageScroll(this);
    m_scroll->setObjectName(QStringLiteral("projectsScroll"));
    m_scroll->setFocusPolicy(Qt::StrongFocus);
    m_scroll->setAccessibleName(windowTitle()); // it takes the focus to scroll by keys
    auto *content = new QWidget(m_scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(10);

    m_noWorkspace = buildNoWorkspace(content);
    m_status = new PageStatus(m_page, context.pages(), content);
    m_count = new QLabel(content);
    m_count->setObjectName(QStringLiteral("projectCount"));
    m_count->setFont(Fonts::footnote());
    Tones::apply(m_count, Tone::muted);
    m_empty = new EmptyState({}, {}, QStringLiteral("folder"), content);
    m_empty->setObjectName(QStringLiteral("projectsEmpty"));
    m_gridHost = new QWidget(content);
    m_gridHost->setObjectName(QStringLiteral("projectGrid"));
    m_gridHost->setAccessibleName(QStringLiteral("项目"));
    m_grid = new AdaptiveGrid(320, 12, m_gridHost);
    m_grid->setContentsMargins(0, 0, 0, 0);
    AccessibleCollection::installOnLayout(m_grid, 0, [this] { return m_grid->columnsFor(m_gridHost->width()); });
    // The column holds the widgets of all states at once; refresh() shows and hides them, so none
    // is built or destroyed when the state changes.
    column->addWidget(m_noWorkspace);
    column->addWidget(m_status);
    column->addWidget(m_count);
    column->addWidget(m_empty);
    column->addWidget(m_gridHost);
    column->addStretch(1);
    m_scroll->setWidget(content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // buildToolbar() sets m_search and m_create, which the connections below and refresh() use, so
    // it has to run before them.
    layout->addWidget(buildToolbar());
    layout->addWidget(m_scroll, 1);

    auto *lifecycle = new PageLifecycle(this, m_page, context.pages(), context.activity());
    lifecycle->enablePullToRefresh(m_scroll);
    // The list belongs to the selected workspace; choosing another one replaces it.
    lifecycle->setReloadOnWorkspaceChange(true);

    connect(m_page, &PageModel::dataChanged, this, &ProjectsView::refresh);
    connect(m_page, &PageModel::loadedChanged, this, &ProjectsView::refresh);
    connect(m_search, &QLineEdit::textChanged, this, &ProjectsView::refresh);
    // Busy affects only what can be clicked, so the rows need no new filtering here. A team change
    // goes through refresh(), because the no-workspace box depends on the team id.
    connect(m_store, &AppStore::busyChanged, this, &ProjectsView::updateEnabled);
    connect(m_store, &AppStore::teamChanged, this, &ProjectsView::refresh);
    // Puts the widgets in a state that fits the store before the first signal arrives.
    refresh();
}

QWidget *ProjectsView::buildToolbar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("projectsToolbar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 12, 24, 4);
    row->setSpacing(12);
    m_search = new QLineEdit(bar);
    m_search->setObjectName(QStringLiteral("projectSearch"));
    SearchField::setUp(m_search, QStringLiteral("搜索项目"));
    m_search->setMaximumWidth(320);
    m_create = new AddButton(QStringLiteral("新建"), QStringLiteral("新建"), bar);
    m_create->setObjectName(QStringLiteral("createProject"));
    connect(m_create, &QPushButton::clicked, this, &ProjectsView::createProject);
    row->addWidget(m_search, 1);
    row->addStretch(0);
    row->addWidget(m_create);
    return bar;
}

QWidget *ProjectsView::buildNoWorkspace(QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("noWorkspace"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new EmptyState(QStringLiteral("先创建或选择一个工作空间"), {},
                                     QStringLiteral("square.stack.3d.up"), box));
    auto *choose = new ActionButton(QStringLiteral("选择工作空间"), {}, true, box);
    choose->setObjectName(QStringLiteral("chooseWorkspace"));
    // The click only sets the store's flag. This box disappears when teamChanged runs refresh()
    // with a team id present.
    connect(choose, &QPushButton::clicked, this, [this] { m_store->setShowTeams(true); });
    layout->addWidget(choose);
    return box;
}

QList<JSON> ProjectsView::shownProjects(const JSON &data, const QString &search)
{
    const QList<JSON> rows = data.rows(u"list");
    // This tests the untrimmed text, so a search of one space is still a search: it gets past here
    // and ends at the empty check below.
    if (search.isEmpty())
        return rows;
    const QLocale locale;
    // Search and names are lowered with the same locale, so " Ab " becomes "ab" and finds "Cab 1".
    const QString wanted = locale.toLower(trimmedOfBlanks(search));
    QList<JSON> shown;
    // An empty string is contained in every name, so without this check a blank search would show
    // all projects.
    if (wanted.isEmpty())
        return shown;
    for (const JSON &row : rows) {
        if (locale.toLower(row.text(u"name")).contains(wanted))
            shown.append(row);
    }
    return shown;
}

// The project type is added here and need not come from the form. If the values are not an object,
// the body consists of the type alone.
JSON ProjectsView::creationBody(const JSON &values)
{
    const JSON type = JSON::object({{QStringLiteral("projectType"), JSON("solo")}});
    return values.isObject() ? values.merging(type) : type;
}

QString ProjectsView::countText() const
{
    return m_count->text();
}

QList<ProjectCard *> ProjectsView::cards() const
{
    // Reads the layout rather than m_cards, because a QHash has no order and callers rely on grid
    // order.
    QList<ProjectCard *> list;
    for (int i = 0; i < m_grid->count(); ++i) {
        if (auto *card = qobject_cast<ProjectCard *>(m_grid->itemAt(i)->widget()))
            list.append(card);
    }
    return list;
}

void ProjectsView::refresh()
{
    const bool workspace = !m_store->teamID().isEmpty();
    // Without a workspace the page counts as not loaded, so data still held by the page model is
    // not shown.
    const bool loaded = workspace && m_page->loaded();
    m_noWorkspace->setVisible(!workspace);
    m_status->setVisible(workspace);
    const QString search = m_search->text();
    // Before loading, the rows are empty, and updateGrid() below then removes every card.
    const QList<JSON> rows = loaded ? shownProjects(m_page->data(), search) : QList<JSON>();
    m_count->setVisible(loaded);
    m_count->setText((search.isEmpty() ? QStringLiteral("全部项目 · ") : QStringLiteral("搜索结果 · ")) +
                     QString::number(rows.size()));
    // Waits for the load, so a page that is still loading does not claim that there are no
    // projects.
    m_empty->setVisible(loaded && rows.isEmpty());
    m_empty->setTitle(search.isEmpty() ? QStringLiteral("暂无项目") : QStringLiteral("未找到匹配项目"));
    m_empty->setDetail(search.isEmpty() ? QStringLiteral("点击右上角新建个人项目") : QString());
    m_gridHost->setVisible(loaded && !rows.isEmpty());
    updateGrid(rows);
    // Has to follow updateGrid(), since cards created there get their enabled state here.
    updateEnabled();
}

// Cards are kept by project id across reloads and searches, so focus and scrolling survive.
void ProjectsView::updateGrid(const QList<JSON> &rows)
{
    // Each id may occur once. A second row with the same id would find its card already taken,
    // create another and overwrite the first in kept, leaving a card in the grid that m_cards does
    // not know.
    const QList<JSON> unique = distinct(rows, [](const JSON &row) { return row.id(); });
    // Taken before the grid is emptied, to tell at the end whether the cards or their order
    // changed.
    const QList<ProjectCard *> before = cards();
    // Deleting a layout item does not delete its widget; the cards live on as children of
    // m_gridHost and are added again below.
    while (QLayoutItem *item = m_grid->takeAt(0))
        delete item;
    QHash<QString, ProjectCard *> kept;
    for (const JSON &row : unique) {
        const QString id = row.id();
        // take() also removes the entry, so what is left in m_cards after the loop has no row any
        // more. With cards A, B, C and rows B, D, card B is reused, D is created, and A and C are
        // left over.
        ProjectCard *card = m_cards.take(id);
        if (card) {
            card->setProject(row);
        } else {
            card = new ProjectCard(row, m_context.images(), m_gridHost);
            connect(card, &QAbstractButton::clicked, this, [this, card] { open(card->project().id()); });
        }
        m_grid->addWidget(card);
        card->show();
        kept.insert(id, card);
    }
    for (ProjectCard *gone : std::as_const(m_cards)) {
        // deleteLater() acts only once control returns to the event loop, so the card is hidden
        // now to vanish at once.
        gone->hide();
        gone->deleteLater();
    }
    m_cards = kept;
    // The same cards in the same order keep their focus chain, even if their contents were
    // updated.
    if (cards() == before)
        return;
    // Tab walks the cards in the grid's order, right after the toolbar.
    QList<QWidget *> chain{m_create};
    for (ProjectCard *card : cards())
        chain.append(card);
    AccessibleCollection::chainFocus(chain);
    AccessibleCollection::changed(m_gridHost);
}

void ProjectsView::updateEnabled()
{
    const bool busy = m_store->busy();
    m_create->setEnabled(!busy && !m_store->teamID().isEmpty());
    for (ProjectCard *card : std::as_const(m_cards))
        card->setEnabled(!busy);
}

void ProjectsView::open(const QString &projectID)
{
    // Checked here as well as through the disabled cards, so the rule does not depend on the
    // caller.
    if (!m_store->busy())
        push(projectID);
}

void ProjectsView::push(const QString &projectID)
{
    // Works on a copy and sets the whole path, so the change reaches the store through its setter.
    // An empty path becomes one with the project's route alone.
    QList<Route> path = m_store->projectPath();
    path.append(Route(Screen::project, projectID));
    m_store->setProjectPath(path);
}

void ProjectsView::createProject()
{
    if (m_store->busy() || m_store->teamID().isEmpty())
        return;
    NativeForm form = newProjectForm(m_store->options());
    // The closure is copied along with the form and may outlive this view. The QPointer then turns
    // null and a late submit does nothing.
    QPointer<ProjectsView> self(this);
    form.submit = [self](JSON values) {
        if (self)
            self->submitProject(std::move(values));
    };
    // The factory captures the form by value, so submit must be assigned before this call.
    m_sheets->present(
        form.id.toString(), [form](QWidget *parent) { return new FormSheet(form, parent); }, {});
}

void ProjectsView::submitProject(JSON values)
{
    // Captured before the request is sent, so projectCreated() can compare the session and
    // workspace of that moment with those at the answer.
    const Staleness asked = m_store->staleness();
    m_store->action(QStringLiteral("workspace/project/create"), creationBody(values), m_page->route(),
                    JSON::object(), this, [this, asked](JSON answer) { projectCreated(answer, asked); });
}

void ProjectsView::projectCreated(const JSON &answer, const Staleness &asked)
{
    // Created for a session or workspace that is no longer shown: nothing here to open.
    if (asked.isStale(m_store->staleness()))
        return;
    const QString id = answer.id();
    // A route without a project would open a page that cannot load.
    if (!id.isEmpty())
        push(id);
    // Runs even when the answer had no id, so the list is read again in that case too.
    m_page->startReload(m_context.pages());
}

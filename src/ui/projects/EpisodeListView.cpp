/*
 * Builds the scrolling episode list of one project and keeps it in step with its page model and
 * the store. The model's dataChanged and loadedChanged run refresh(), which redoes everything; the
 * store's receiptsChanged and busyChanged run just showTask() or updateEnabled(), as neither
 * touches the rows' content. A clicked row ends in open(), which navigates by appending a route to
 * the store's project path. While the store is busy, the upload button and the rows are disabled,
 * and the handlers check again before they act.
 */
#include "ui/projects/EpisodeListView.h"

#include "store/AppStore.h"
#include "store/PageKeys.h"
#include "ui/kit/controls/ActionButton.h"
#include "ui/kit/controls/SurfaceCard.h"
#include "ui/kit/controls/TaskBanner.h"
#include "ui/kit/page/KeyedRows.h"
#include "ui/kit/page/PageContext.h"
#include "ui/kit/page/PageLifecycle.h"
#include "ui/kit/page/PageModel.h"
#include "ui/kit/page/PageStatus.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Tone.h"
#include "ui/projects/EpisodeRow.h"
#include "ui/projects/ProjectHeader.h"
#include "ui/projects/ScrollColumn.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

EpisodeListView::EpisodeListView(PageContext &context, Route route, std::function<void()> openSetup,
                                 QWidget *parent)
    : QWidget(parent), m_context(context), m_store(context.store()), m_page(new PageModel(std::move(route), this)),
      m_openSetup(std::move(openSetup))
{
    setObjectName(QStringLiteral("episodeListView"));
    const ScrollColumn body = ScrollColumn::make(this, 10);
    body.scroll->setObjectName(QStringLiteral("episodeScroll"));
    body.column->addWidget(new PageStatus(m_page, context.pages(), body.content));

    // Everything that depends on loaded data sits in this one container, so refresh() can hide it
    // in a single step while PageStatus, outside it, stays in the layout.
    m_loadedContent = new QWidget(body.content);
    auto *loaded = new QVBoxLayout(m_loadedContent);
    loaded->setContentsMargins(0, 0, 0, 0);
    loaded->setSpacing(10);
    m_header = new ProjectHeader(JSON::object(), m_loadedContent);
    m_banner = new TaskBanner(JSON::object(), m_loadedContent);
    m_banner->setObjectName(QStringLiteral("analysisBanner"));
    connect(m_banner, &TaskBanner::refreshRequested, this, [this] { m_page->startReload(m_context.pages()); });
    auto *heading = new QLabel(QStringLiteral("剧集制作"), m_loadedContent);
    heading->setObjectName(QStringLiteral("episodesHeading"));
    heading->setFont(Fonts::headline());
    heading->setContentsMargins(0, 8, 0, 0);
    Tones::apply(heading, Tone::text);

    m_start = new SurfaceCard(12, m_loadedContent);
    m_start->setObjectName(QStringLiteral("startCard"));
    auto *startTitle = new QLabel(QStringLiteral("开始你的第一部作品"), m_start);
    startTitle->setFont(Fonts::headline());
    Tones::apply(startTitle, Tone::text);
    auto *startSteps = new QLabel(QStringLiteral("导入剧本 → 解析剧集 → 制作分镜"), m_start);
    startSteps->setFont(Fonts::body());
    startSteps->setWordWrap(true);
    Tones::apply(startSteps, Tone::muted);
    m_upload = new ActionButton(QStringLiteral("上传剧本"), {}, true, m_start);
    m_upload->setObjectName(QStringLiteral("uploadScript"));
    connect(m_upload, &QPushButton::clicked, this, [this] {
        // Both conditions are tested at click time: the callback may be an empty std::function,
        // which would throw when called, and the setup tab must not open while the store is busy.
        if (m_openSetup && !m_store->busy())
            m_openSetup();
    });
    m_start->content()->addWidget(startTitle);
    m_start->content()->addWidget(startSteps);
    m_start->content()->addWidget(m_upload);

    auto *rowHost = new QWidget(m_loadedContent);
    rowHost->setObjectName(QStringLiteral("episodeList"));
    rowHost->setAccessibleName(QStringLiteral("剧集"));
    auto *rowLayout = new QVBoxLayout(rowHost);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(10);
    // Rows are kept by episode id across reloads, so focus and scrolling survive the polling.
    m_rows = std::make_unique<KeyedRows>(
        rowLayout, nullptr,
        [this, rowHost](const JSON &episode) -> QWidget * {
            auto *row = new EpisodeRow(episode, rowHost);
            // The id is read from the row when it is clicked, not captured when it is built,
            // because setEpisode() may have replaced the row's episode since then.
            connect(row, &QAbstractButton::clicked, this, [this, row] { open(row->episode().id()); });
            // A row can be created while the store is already busy, when no busyChanged is due to
            // disable it.
            row->setEnabled(!m_store->busy());
            return row;
        },
        [](QWidget *row, const JSON &episode) { static_cast<EpisodeRow *>(row)->setEpisode(episode); });
    m_rows->exposeAsList();

    loaded->addWidget(m_header);
    loaded->addWidget(m_banner);
    loaded->addWidget(heading);
    loaded->addWidget(m_start);
    loaded->addWidget(rowHost);
    body.column->addWidget(m_loadedContent);
    body.column->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body.scroll);

    auto *lifecycle = new PageLifecycle(this, m_page, context.pages(), context.activity());
    lifecycle->enablePullToRefresh(body.scroll);
    connect(m_page, &PageModel::dataChanged, this, &EpisodeListView::refresh);
    connect(m_page, &PageModel::loadedChanged, this, &EpisodeListView::refresh);
    connect(m_store, &AppStore::receiptsChanged, this, &EpisodeListView::showTask);
    connect(m_store, &AppStore::busyChanged, this, &EpisodeListView::updateEnabled);
    // Puts the page into its not-yet-loaded state at once, instead of showing the empty header and
    // banner until the model's first signal. It must come after m_rows and the other widgets
    // exist, since refresh() uses them all.
    refresh();
}

// Defined here, where KeyedRows is a complete type; the header only declares that class, and
// std::unique_ptr needs its full definition to delete it.
EpisodeListView::~EpisodeListView() = default;

QList<EpisodeRow *> EpisodeListView::rows() const
{
    QList<EpisodeRow *> list;
    for (QWidget *row : m_rows->rows())
        list.append(static_cast<EpisodeRow *>(row));
    return list;
}

// Rebuilds the visible state from the model alone, so it can be called any number of times and in
// any state. The rows go through KeyedRows rather than being recreated, and the banner and enabled
// states are brought up to date last, when the rows of this data exist.
void EpisodeListView::refresh()
{
    const JSON &data = m_page->data();
    setWindowTitle(data.text(u"name"));
    m_loadedContent->setVisible(m_page->loaded());
    // Before the first load the list counts as empty, which clears the rows. The start card is
    // then switched on as well, but its hidden container keeps it from being seen.
    const QList<JSON> episodes = m_page->loaded() ? data.obj(PageKeys::episodeList).rows(u"list") : QList<JSON>();
    m_header->setProject(data);
    m_start->setVisible(episodes.isEmpty());
    m_rows->apply(episodes);
    showTask();
    updateEnabled();
}

// Runs on its own when receipts change, because the current task depends on the store as well as
// on the page's data. Without a task the banner keeps its last content and is merely hidden.
void EpisodeListView::showTask()
{
    const std::optional<JSON> task =
        m_page->loaded() ? m_store->currentTask(m_page->route(), m_page->data()) : std::nullopt;
    m_banner->setVisible(task.has_value());
    if (task)
        m_banner->setTask(*task);
}

void EpisodeListView::updateEnabled()
{
    const bool busy = m_store->busy();
    m_upload->setEnabled(!busy);
    for (QWidget *row : m_rows->rows())
        row->setEnabled(!busy);
}

// Opening an episode means extending the path: a path of one route becomes two, the last being the
// episode screen with this page's project and the given id. The busy test repeats what the
// disabled rows already enforce, so a call that reaches this method another way does not navigate
// either.
void EpisodeListView::open(const QString &episodeID)
{
    if (m_store->busy())
        return;
    // Works on a copy and hands the whole path back, so the store sees one complete change.
    QList<Route> path = m_store->projectPath();
    path.append(Route(Screen::episode, m_page->route().project, episodeID));
    m_store->setProjectPath(path);
}

/*
 * Lists a project's episodes as video cards and keeps them in step with a page model. The
 * constructor builds the widgets once and wires the model's signals to refresh(), which pushes the
 * current data into the header, the empty notice and the card rows. The page status sits outside
 * the loaded content, so it can still show while that content is hidden. Reloading is left to the
 * PageLifecycle.
 */
#include "ui/projects/ProjectPlayerView.h"

#include "store/PageKeys.h"
#include "ui/kit/controls/EmptyState.h"
#include "ui/kit/page/KeyedRows.h"
#include "ui/kit/page/PageContext.h"
#include "ui/kit/page/PageLifecycle.h"
#include "ui/kit/page/PageModel.h"
#include "ui/kit/page/PageStatus.h"
#include "ui/projects/EpisodeVideoCard.h"
#include "ui/projects/ProjectHeader.h"
#include "ui/projects/ScrollColumn.h"

#include <QScrollArea>
#include <QVBoxLayout>

// The route is moved into the page model, which is then its only holder; the parameter must not be
// used below.
ProjectPlayerView::ProjectPlayerView(PageContext &context, Route route, QWidget *parent)
    : QWidget(parent), m_page(new PageModel(std::move(route), this))
{
    setObjectName(QStringLiteral("projectPlayerView"));
    const ScrollColumn body = ScrollColumn::make(this, 16);
    body.scroll->setObjectName(QStringLiteral("playerScroll"));
    body.column->addWidget(new PageStatus(m_page, context.pages(), body.content));

    m_loadedContent = new QWidget(body.content);
    auto *loaded = new QVBoxLayout(m_loadedContent);
    loaded->setContentsMargins(0, 0, 0, 0);
    loaded->setSpacing(16);
    // Starts on an empty object; real data arrives through refresh().
    m_header = new ProjectHeader(JSON::object(), m_loadedContent);
    m_empty = new EmptyState(QStringLiteral("暂无剧集"), QStringLiteral("请先在设定中上传并解析剧本"),
                             QStringLiteral("folder"), m_loadedContent);
    m_empty->setObjectName(QStringLiteral("noEpisodes"));
    auto *cardHost = new QWidget(m_loadedContent);
    cardHost->setObjectName(QStringLiteral("episodeVideoList"));
    cardHost->setAccessibleName(QStringLiteral("剧集"));
    auto *cardLayout = new QVBoxLayout(cardHost);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(16);
    // Cards are kept by episode id across reloads, so a video being watched keeps playing.
    m_cards = std::make_unique<KeyedRows>(
        cardLayout, nullptr, [cardHost](const JSON &episode) { return new EpisodeVideoCard(episode, cardHost); },
        [](QWidget *card, const JSON &episode) { static_cast<EpisodeVideoCard *>(card)->setEpisode(episode); });
    m_cards->exposeAsList();
    loaded->addWidget(m_header);
    loaded->addWidget(m_empty);
    loaded->addWidget(cardHost);
    body.column->addWidget(m_loadedContent);
    body.column->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body.scroll);

    // Created after the scroll area, because pull-to-refresh attaches to it.
    auto *lifecycle = new PageLifecycle(this, m_page, context.pages(), context.activity());
    lifecycle->enablePullToRefresh(body.scroll);
    connect(m_page, &PageModel::dataChanged, this, &ProjectPlayerView::refresh);
    // Loading is watched apart from the data, because the visibility of the content depends on the
    // loaded flag.
    connect(m_page, &PageModel::loadedChanged, this, &ProjectPlayerView::refresh);
    // Sets the state before any signal arrives: content hidden while the page is not loaded. It
    // needs m_cards, m_header and m_empty to exist already.
    refresh();
}

// Defined here because the header only forward-declares KeyedRows, and unique_ptr needs the
// complete type to delete it.
ProjectPlayerView::~ProjectPlayerView() = default;

QList<EpisodeVideoCard *> ProjectPlayerView::cards() const
{
    QList<EpisodeVideoCard *> list;
    // The cast holds because the factory given to KeyedRows creates nothing but EpisodeVideoCard.
    for (QWidget *card : m_cards->rows())
        list.append(static_cast<EpisodeVideoCard *>(card));
    return list;
}

void ProjectPlayerView::refresh()
{
    const JSON &data = m_page->data();
    m_loadedContent->setVisible(m_page->loaded());
    // Before the first load the list is taken as empty, whatever the model's data holds.
    const QList<JSON> episodes = m_page->loaded() ? data.obj(PageKeys::episodeList).rows(u"list") : QList<JSON>();
    m_header->setProject(data);
    // Also set while the page is not loaded, but it does not appear then, as its parent
    // m_loadedContent is hidden.
    m_empty->setVisible(episodes.isEmpty());
    m_cards->apply(episodes);
}

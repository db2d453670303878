#pragma once

#include "core/JSON.h"
#include "store/Route.h"

#include <QWidget>

#include <memory>

class EmptyState;
class EpisodeVideoCard;
class KeyedRows;
class PageContext;
class PageModel;
class ProjectHeader;

// The player tab of a project: the header and the finished video of each episode.
class ProjectPlayerView final : public QWidget {
    Q_OBJECT
public:
    ProjectPlayerView(PageContext &context, Route route, QWidget *parent = nullptr);
    ~ProjectPlayerView() override;

    PageModel *page() const { return m_page; }
    ProjectHeader *header() const { return m_header; }
    EmptyState *emptyState() const { return m_empty; }
    // The cards in list order.
    QList<EpisodeVideoCard *> cards() const;

private:
    void refresh();

    PageModel *m_page;
    QWidget *m_loadedContent;
    ProjectHeader *m_header;
    EmptyState *m_empty;
    std::unique_ptr<KeyedRows> m_cards;
};

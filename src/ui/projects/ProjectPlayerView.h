#pragma once

#include "core/JSON.h"
#include "store/Route.h"

#include <QHash>
#include <QWidget>

class EmptyState;
class EpisodeVideoCard;
class PageContext;
class PageModel;
class ProjectHeader;
class QVBoxLayout;

// The player tab of a project: the header and the finished video of each episode.
class ProjectPlayerView final : public QWidget {
    Q_OBJECT
public:
    ProjectPlayerView(PageContext &context, Route route, QWidget *parent = nullptr);

    PageModel *page() const { return m_page; }
    ProjectHeader *header() const { return m_header; }
    EmptyState *emptyState() const { return m_empty; }
    // The cards in list order.
    QList<EpisodeVideoCard *> cards() const;

private:
    void refresh();
    void updateCards(const QList<JSON> &episodes);

    PageModel *m_page;
    QWidget *m_loadedContent;
    ProjectHeader *m_header;
    EmptyState *m_empty;
    QVBoxLayout *m_cardLayout;
    QHash<QString, EpisodeVideoCard *> m_cards;
};

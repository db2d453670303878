#pragma once

#include "core/JSON.h"
#include "store/Route.h"

#include <QWidget>

#include <functional>
#include <memory>

class AppStore;
class EpisodeRow;
class KeyedRows;
class PageContext;
class PageModel;
class ProjectHeader;
class QPushButton;
class SurfaceCard;
class TaskBanner;

// The episode tab of a project: the header, the script analysis while it runs, and one link per
// episode into its workspace; a project without episodes offers to upload a script instead,
// which switches to the setup tab through `openSetup`.
class EpisodeListView final : public QWidget {
    Q_OBJECT
public:
    EpisodeListView(PageContext &context, Route route, std::function<void()> openSetup, QWidget *parent = nullptr);
    ~EpisodeListView() override;

    PageModel *page() const { return m_page; }
    ProjectHeader *header() const { return m_header; }
    TaskBanner *banner() const { return m_banner; }
    SurfaceCard *startCard() const { return m_start; }
    QPushButton *uploadButton() const { return m_upload; }
    // The rows in list order.
    QList<EpisodeRow *> rows() const;

private:
    void refresh();
    void showTask();
    void updateEnabled();
    void open(const QString &episodeID);

    PageContext &m_context;
    AppStore *m_store;
    PageModel *m_page;
    std::function<void()> m_openSetup;
    QWidget *m_loadedContent;
    ProjectHeader *m_header;
    TaskBanner *m_banner;
    SurfaceCard *m_start;
    QPushButton *m_upload;
    std::unique_ptr<KeyedRows> m_rows;
};

#pragma once

#include "core/JSON.h"
#include "store/Route.h"

#include <QCoro/QCoroTask>

#include <QWidget>

#include <chrono>

class ChipTabs;
class EmptyState;
class LazyGrid;
class MaterialLibraryCard;
class PageContext;
class PageLifecycle;
class PageModel;
class QLabel;
class QLineEdit;
class QPushButton;
class SheetPresenter;

// The reference materials of a project or of one episode: type chips remembered per project and
// episode, a search over the loaded rows, a grid of cards that open a material, "加载更多" for
// the next page, and the creation of a material. Embedded in the project's materials tab or
// pushed as a page of its own.
class MaterialLibraryView final : public QWidget {
    Q_OBJECT
public:
    MaterialLibraryView(PageContext &context, Route route, bool embedded, QWidget *parent = nullptr,
                        std::chrono::milliseconds pollInterval = std::chrono::milliseconds(8000));
    ~MaterialLibraryView() override;

    PageModel *model() const { return m_model; }
    SheetPresenter *presenter() const { return m_presenter; }
    const QString &type() const { return m_type; }
    bool loadingMore() const { return m_loadingMore; }
    // The card of a material while it is laid out; null otherwise.
    MaterialLibraryCard *card(const QString &id) const;

    // The rows of the page data the grid shows for a type and a search text, in order.
    static QList<JSON> filtered(const JSON &data, const QString &type, const QString &query);
    // The empty state's title.
    static QString emptyTitle(const QString &type, const QString &query);
    // Whether fewer rows are loaded than the service has.
    static bool hasMore(const JSON &data);

    void setType(const QString &type);
    void setQuery(const QString &query);
    void create();
    void more();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void reload();
    void open(const JSON &row);
    QCoro::Task<void> loadMore();

    PageContext &m_context;
    const Route m_route;
    const bool m_embedded;
    PageModel *m_model;
    PageLifecycle *m_lifecycle;
    SheetPresenter *m_presenter;
    QString m_type = QStringLiteral("roles");
    QString m_query;
    bool m_loadingMore = false;

    QPushButton *m_add;
    QLineEdit *m_search;
    ChipTabs *m_chips;
    QWidget *m_loaded;
    EmptyState *m_empty;
    LazyGrid *m_grid;
    QList<JSON> m_shownRows;
    QPushButton *m_more;
};

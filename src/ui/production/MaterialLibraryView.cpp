/*
 * Lists the materials of a project or an episode by type and search text, and lets the user open,
 * create or load more of them. The page model holds the loaded rows; its signals and the store's
 * busy and receipt signals lead to render(), which works out the visible rows and the state of the
 * controls afresh. Type and search narrow rows that are already loaded, but a newly chosen type is
 * also saved in the store and followed by a reload. Work that finishes later goes through guarded
 * pointers, because the page may be gone by then.
 */
#include "ui/production/MaterialLibraryView.h"

#include "core/rules/Labels.h"
#include "core/rules/ProductionRequests.h"
#include "store/AppStore.h"
#include "ui/kit/controls/AddButton.h"
#include "ui/kit/controls/ChipTabs.h"
#include "ui/kit/controls/EmptyState.h"
#include "ui/kit/controls/LazyGrid.h"
#include "ui/kit/controls/PageScroll.h"
#include "ui/kit/controls/SecondaryButton.h"
#include "ui/kit/controls/SymbolLabel.h"
#include "ui/kit/page/PageContext.h"
#include "ui/kit/page/PageLifecycle.h"
#include "ui/kit/page/PageModel.h"
#include "ui/kit/page/PageStatus.h"
#include "ui/kit/sheets/FormSheet.h"
#include "ui/kit/sheets/NativeForm.h"
#include "ui/kit/sheets/SheetPresenter.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Tone.h"
#include "ui/production/MaterialLibraryCard.h"
#include "ui/production/PanelFrame.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

MaterialLibraryView::MaterialLibraryView(PageContext &context, Route route, bool embedded, QWidget *parent,
                                         std::chrono::milliseconds pollInterval)
    : QWidget(parent), m_context(context), m_route(std::move(route)), m_embedded(embedded),
      m_model(new PageModel(m_route, this)),
      m_lifecycle(new PageLifecycle(this, m_model, context.pages(), context.activity(), pollInterval)),
      m_presenter(new SheetPresenter(this))
{
    setObjectName(QStringLiteral("materialLibraryView"));
    setWindowTitle(embedded ? QString() : QStringLiteral("项目素材"));
    setAutoFillBackground(true);

    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(20, 8, 20, 8);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(m_route.episode.isEmpty() ? QStringLiteral("项目素材") : QStringLiteral("本集素材"), column);
    title->setObjectName(QStringLiteral("libraryTitle"));
    title->setFont(Fonts::weighted(Fonts::title3(), QFont::DemiBold));
    Tones::apply(title, Tone::text);
    auto *subtitle = new QLabel(QStringLiteral("管理角色、场景和道具"), column);
    subtitle->setFont(Fonts::footnote());
    Tones::apply(subtitle, Tone::muted);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    m_add = new AddButton(QString(), QStringLiteral("创建素材"), column);
    m_add->setObjectName(QStringLiteral("createMaterial"));
    connect(m_add, &QPushButton::clicked, this, &MaterialLibraryView::create);
    header->addWidget(m_add);
    layout->addLayout(header);

    auto *searchRow = new PanelFrame(12, false, column);
    auto *searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(12, 12, 12, 12);
    searchLayout->addWidget(new SymbolLabel(QStringLiteral("magnifyingglass"), Brand::muted, 16, searchRow));
    m_search = new QLineEdit(searchRow);
    m_search->setObjectName(QStringLiteral("materialSearch"));
    m_search->setPlaceholderText(QStringLiteral("搜索已加载素材"));
    m_search->setAccessibleName(QStringLiteral("搜索已加载素材"));
    m_search->setFrame(false);
    m_search->setProperty("kitField", QStringLiteral("bare"));
    connect(m_search, &QLineEdit::textChanged, this, &MaterialLibraryView::setQuery);
    searchLayout->addWidget(m_search, 1);
    layout->addWidget(searchRow);

    m_chips = new ChipTabs({{QStringLiteral("roles"), QStringLiteral("角色")},
                            {QStringLiteral("scenes"), QStringLiteral("场景")},
                            {QStringLiteral("props"), QStringLiteral("道具")}},
                           m_type, false, column);
    m_chips->setObjectName(QStringLiteral("materialTypes"));
    connect(m_chips, &ChipTabs::chosen, this, &MaterialLibraryView::setType);
    layout->addWidget(m_chips);
    layout->addWidget(new PageStatus(m_model, context.pages(), column));

    m_loaded = new QWidget(column);
    auto *loaded = new QVBoxLayout(m_loaded);
    loaded->setContentsMargins(0, 0, 0, 0);
    loaded->setSpacing(12);
    m_empty = new EmptyState(QString(), QStringLiteral("点击右上角 + 创建素材"), QStringLiteral("folder"), m_loaded);
    m_empty->setObjectName(QStringLiteral("libraryEmpty"));
    loaded->addWidget(m_empty);
    // The grid keeps the callbacks below, so they hold a guarded pointer. Once the view is gone,
    // binding does nothing and a new card gets no image loader.
    const QPointer<MaterialLibraryView> self(this);
    m_grid = new LazyGrid(
        150, 12,
        [self](QWidget *parent) -> QWidget * {
            auto *card = new MaterialLibraryCard(self ? self->m_context.images() : nullptr, parent);
            // The entry is read at click time, not captured, because the grid can bind the same
            // tile to another row later.
            connect(card, &QAbstractButton::clicked, card, [self, card] {
                if (self)
                    self->open(card->entry());
            });
            return card;
        },
        [self](QWidget *tile, const JSON &item) {
            if (!self)
                return;
            auto *card = static_cast<MaterialLibraryCard *>(tile);
            AppStore *store = self->m_context.store();
            card->display(item, store->materialTask(item, self->m_route));
            card->setEnabled(!store->busy());
        },
        m_loaded);
    m_grid->setObjectName(QStringLiteral("materialGrid"));
    m_grid->setAccessibleName(title->text()); // the list reads as the heading above it
    m_grid->setItemNames([](const JSON &item) { return item.text(u"name"); });
    loaded->addWidget(m_grid);
    m_more = new SecondaryButton(QStringLiteral("加载更多"), true, m_loaded);
    m_more->setObjectName(QStringLiteral("loadMore"));
    connect(m_more, &QPushButton::clicked, this, &MaterialLibraryView::more);
    loaded->addWidget(m_more);
    layout->addWidget(m_loaded);
    layout->addStretch(1);

    auto *scroll = new PageScroll(this);
    scroll->setWidget(column);
    m_lifecycle->enablePullToRefresh(scroll);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(scroll);

    AppStore *store = context.store();
    connect(m_model, &PageModel::dataChanged, this, &MaterialLibraryView::render);
    connect(m_model, &PageModel::loadedChanged, this, &MaterialLibraryView::render);
    connect(m_model, &PageModel::loadingChanged, this, &MaterialLibraryView::render);
    // Busy state and production tasks come from the store, not the model, so the model's signals
    // alone would leave the cards out of date.
    for (auto signal : {&AppStore::busyChanged, &AppStore::receiptsChanged})
        connect(store, signal, this, &MaterialLibraryView::render);
    // The chips were built with the default type. The remembered one replaces it here, and
    // render() moves the chip selection to match.
    m_type = store->materialType(m_route);
    render();
}

MaterialLibraryView::~MaterialLibraryView() = default;

// The type must match exactly; the search text matches any part of the name, ignoring case. With
// type "props" and query "LAMP", a prop named "Old lamp" stays and a role of the same name goes.
QList<JSON> MaterialLibraryView::filtered(const JSON &data, const QString &type, const QString &query)
{
    QList<JSON> rows;
    for (const JSON &row : data.rows(u"list")) {
        if (row.text(u"type") != type)
            continue;
        if (!query.isEmpty() && !row.text(u"name").contains(query, Qt::CaseInsensitive))
            continue;
        rows << row;
    }
    return rows;
}

// Without a search text the title names the type that has no rows; with one it says that nothing
// matched, even if the type itself has no rows.
QString MaterialLibraryView::emptyTitle(const QString &type, const QString &query)
{
    return query.isEmpty() ? QStringLiteral("暂无") + statusLabel(type) + QStringLiteral("素材")
                           : QStringLiteral("没有匹配的素材");
}

// Counts the loaded rows of all types, so the chip and the search text make no difference: 20 rows
// with a total of 45 give true. A missing total counts as 0 and gives false.
bool MaterialLibraryView::hasMore(const JSON &data)
{
    return data.rows(u"list").size() < data.obj(u"pagination").integer(u"total").value_or(0);
}

void MaterialLibraryView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The remembered type can change while this page is hidden. The store already holds the new
    // value, so setType() adopts it without a reload.
    const QString remembered = m_context.store()->materialType(m_route);
    if (remembered != m_type)
        setType(remembered);
}

void MaterialLibraryView::setType(const QString &type)
{
    // Choosing the current type again loads nothing, but render() puts the chip selection back in
    // step.
    if (type == m_type && type == m_context.store()->materialType(m_route)) {
        render();
        return;
    }
    m_type = type;
    render();
    AppStore *store = m_context.store();
    // The store already agrees when showEvent() makes the call, so a reload follows only a type
    // that is new to the store.
    if (type == store->materialType(m_route))
        return;
    store->setMaterialType(m_route, type);
    reload();
}

// Filters what is loaded and sends no request, so a material on a later page is not found until
// that page is loaded.
void MaterialLibraryView::setQuery(const QString &query)
{
    m_query = query;
    render();
}

void MaterialLibraryView::reload()
{
    m_model->startReload(m_context.pages());
}

void MaterialLibraryView::render()
{
    AppStore *store = m_context.store();
    const JSON &data = m_model->data();
    const bool busy = store->busy();
    m_add->setEnabled(!busy);
    m_chips->setSelection(m_type);
    // Hidden until the model has loaded, so the empty state does not claim that there are no
    // materials while the first answer is pending.
    m_loaded->setVisible(m_model->loaded());

    const QList<JSON> rows = filtered(data, m_type, m_query);
    m_empty->setVisible(rows.isEmpty());
    m_empty->setTitle(emptyTitle(m_type, m_query));
    // The grid keeps the tiles of rows still listed, so a poll keeps focus and scroll position.
    if (rows != m_shownRows) {
        m_shownRows = rows;
        m_grid->setItems(rows);
    } else {
        m_grid->rebindAll(); // busy and the production tasks are not in the rows
    }
    m_grid->setVisible(!rows.isEmpty());

    // Depends on the overall total, not on the visible rows, so the button can appear beneath the
    // empty state when matching rows may still be on later pages.
    m_more->setVisible(hasMore(data));
    m_more->setText(m_loadingMore ? QStringLiteral("加载中…") : QStringLiteral("加载更多"));
    m_more->setEnabled(!busy && !m_loadingMore && !m_model->loading());
}

MaterialLibraryCard *MaterialLibraryView::card(const QString &id) const
{
    // The cast holds because the grid's factory in the constructor creates only
    // MaterialLibraryCard tiles.
    return static_cast<MaterialLibraryCard *>(m_grid->tileAt(m_grid->indexOf(id)));
}

void MaterialLibraryView::open(const JSON &row)
{
    AppStore *store = m_context.store();
    if (store->busy())
        return;
    QList<Route> path = store->projectPath();
    path << Route(Screen::material, m_route.project, m_route.episode, row.id());
    store->setProjectPath(path);
}

void MaterialLibraryView::create()
{
    AppStore *store = m_context.store();
    if (store->busy())
        return;
    NativeForm form;
    form.title = QStringLiteral("创建素材");
    form.confirmLabel = QStringLiteral("保存");
    form.fields = {FormField{QStringLiteral("name"), QStringLiteral("名称"), QString(), false, true, {}, false},
                   FormField{QStringLiteral("version"), QStringLiteral("版本名称"), QStringLiteral("初始版本"), false, true, {}, false},
                   FormField{QStringLiteral("description"), QStringLiteral("描述"), QString(), true, true, {}, false}};
    const QPointer<MaterialLibraryView> self(this);
    // The type is read when the form is submitted, not when it is opened. The view may be gone by
    // then, hence the guarded pointer.
    form.submit = [self](JSON values) {
        if (!self)
            return;
        const JSON body = ProductionRequests::materialCreation(values, self->m_type);
        self->m_context.store()->action(QStringLiteral("workspace/materials/create"), body, self->m_route,
                                        JSON::object(), self, [self](JSON) {
                                            if (self)
                                                self->reload();
                                        });
    };
    // The factory holds its own copy of the form, so the sheet can be built after create() has
    // returned.
    m_presenter->present(form.id.toString(), [form](QWidget *parent) { return new FormSheet(form, parent); }, {});
}

void MaterialLibraryView::more()
{
    if (m_loadingMore || m_model->loading() || m_context.store()->busy())
        return;
    // Set before the request so that a second click is turned away and the button shows its
    // loading text; loadMore() clears it.
    m_loadingMore = true;
    render();
    loadMore();
}

QCoro::Task<void> MaterialLibraryView::loadMore()
{
    const QPointer<MaterialLibraryView> self(this);
    AppStore *store = m_context.store();
    const QPointer<AppStore> storeAlive(store);
    // A reload, a type change or another workspace since the request makes its answer stale.
    const Staleness asked = store->staleness(m_model->serial());
    // Kept besides the snapshot above because setType() can change m_type without a reload when it
    // adopts the store's value.
    const QString type = m_type;
    try {
        const JSON result = co_await store->moreMaterials(m_route, m_model->data());
        // The wait may outlast the page, so no member may be touched before this check.
        if (!self)
            co_return;
        if (!asked.isStale(store->staleness(m_model->serial())) && type == m_type)
            m_model->replaceData(result);
    } catch (...) {
        // An error reaches the store even if the page has closed, with the session of the request
        // rather than the current one.
        if (storeAlive)
            storeAlive->handle(std::current_exception(), asked.session);
    }
    if (!self)
        co_return;
    // Reached after a success, a dropped answer and an error alike; if it stayed set, more() would
    // refuse further clicks.
    m_loadingMore = false;
    render();
}

/*
 * Wires a scrolling page of work tiles to the asset store: gestures call the store, and its change
 * signals come back to refreshGrid() for the tiles and to updateState() for everything around
 * them. Folder and keyword are set on the store first and then followed by refresh(), while load()
 * asks for a further page. The store is held through a QPointer, so the handlers test it before
 * use. Pressing a work opens one detail sheet at a time, whose reuse callback leaves a reference
 * in the app store and switches tabs.
 */
#include "ui/inspiration/AssetCenterView.h"

#include "store/AppStore.h"
#include "store/AssetCenterStore.h"
#include "ui/inspiration/AssetDetailSheet.h"
#include "ui/inspiration/AssetGridCell.h"
#include "ui/kit/controls/ActionButton.h"
#include "ui/kit/controls/ChipTabs.h"
#include "ui/kit/controls/EmptyState.h"
#include "ui/kit/controls/ErrorText.h"
#include "ui/kit/controls/LazyGrid.h"
#include "ui/kit/controls/PageScroll.h"
#include "ui/kit/controls/SearchField.h"
#include "ui/kit/controls/SecondaryButton.h"
#include "ui/kit/page/PageContext.h"
#include "ui/kit/page/PullToRefresh.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/SymbolBinding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int minimumColumn = 150;
constexpr int gap = 12;

// Pull-to-refresh only starts the store's refresh; the progress shows in the list.
QCoro::Task<void> refreshNow(QPointer<AssetCenterStore> state)
{
    // The QPointer parameter is copied into the coroutine frame, so a store that is already
    // deleted reads as null here and the pull simply ends.
    if (state)
        state->refresh();
    co_return;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Fonts::caption2());
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

// m_state is initialised before the body runs because buildHeader() reads the current type from
// it. Without a store the widgets are still built, but no store signal is connected and the
// handlers return early.
AssetCenterView::AssetCenterView(PageContext &context, QWidget *parent, std::chrono::milliseconds debounce)
    : QWidget(parent), m_store(context.store()), m_context(context), m_state(context.store()->assets()),
      m_scroll(new PageScroll(this)), m_search(new QLineEdit(this)), m_refresh(new QToolButton(this))
{
    setObjectName(QStringLiteral("assetCenterView"));
    setWindowTitle(QStringLiteral("资产中心"));

    m_search->setObjectName(QStringLiteral("assetSearch"));
    SearchField::setUp(m_search, QStringLiteral("搜索作品"));
    m_refresh->setObjectName(QStringLiteral("assetRefresh"));
    SymbolBinding::bind(m_refresh, {QStringLiteral("arrow.clockwise"), Brand::text, 16});
    m_refresh->setToolTip(QStringLiteral("刷新资产"));
    m_refresh->setAccessibleName(QStringLiteral("刷新资产"));
    m_refresh->setAutoRaise(true);
    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(16, 8, 16, 0);
    toolbar->addWidget(m_search, 1);
    toolbar->addWidget(m_refresh);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("assetContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(12);
    // The build functions return widgets without a parent. Adding them to this layout, which is
    // installed on content, makes content their owner.
    column->addWidget(buildHeader());
    column->addWidget(buildNoWorkspace());

    m_folderPath = new QPushButton(content);
    SymbolBinding::bind(m_folderPath, {QStringLiteral("chevron.left"), Brand::green, 14});
    m_folderPath->setObjectName(QStringLiteral("folderPath"));
    m_folderPath->setCursor(Qt::PointingHandCursor);
    // The member is declared as QAbstractButton, which has no setFlat(); the cast is valid because
    // a QPushButton was assigned just above.
    static_cast<QPushButton *>(m_folderPath)->setFlat(true);
    column->addWidget(m_folderPath, 0, Qt::AlignLeft);
    column->addWidget(buildErrorRow());

    // One callback makes an empty cell, the other binds an item to it. The cast in the second
    // holds because the first creates nothing but AssetGridCell, so the two must change together.
    m_grid = new LazyGrid(
        minimumColumn, gap,
        [this](QWidget *parent) -> QWidget * {
            return new AssetGridCell(m_context.images(), [this](const JSON &item) { pressed(item); }, parent);
        },
        [](QWidget *tile, const JSON &item) { static_cast<AssetGridCell *>(tile)->bind(item); }, content);
    m_grid->setObjectName(QStringLiteral("assetGrid"));
    m_grid->setKeyOf([](const JSON &item) { return AssetGridCell::key(item); });
    m_grid->setAccessibleName(QStringLiteral("作品"));
    m_grid->setItemNames(&AssetGridCell::accessibleName);
    column->addWidget(m_grid);

    m_spinner = new QProgressBar(content);
    m_spinner->setObjectName(QStringLiteral("assetSpinner"));
    // A range of 0 to 0 turns the bar into a busy indicator that needs no progress value.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setMaximumHeight(4);
    column->addWidget(m_spinner);
    m_empty = new EmptyState(QString(), QStringLiteral("灵感创作生成的作品会同步到这里"),
                             QStringLiteral("photo.on.rectangle"), content);
    m_empty->setObjectName(QStringLiteral("assetEmpty"));
    column->addWidget(m_empty);
    m_more = new SecondaryButton(QStringLiteral("加载更多作品"), true, content);
    m_more->setObjectName(QStringLiteral("assetMore"));
    column->addWidget(m_more);
    column->addStretch(1);

    m_scroll->setObjectName(QStringLiteral("assetScroll"));
    m_scroll->setFocusPolicy(Qt::StrongFocus);
    m_scroll->setAccessibleName(windowTitle()); // it takes the focus to scroll by keys
    m_scroll->setWidget(content);
    // The lambda copies the QPointer instead of capturing the view, so it needs nothing from this
    // object when it runs.
    new PullToRefresh(m_scroll, [state = m_state] { return refreshNow(state); }, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(toolbar);
    layout->addWidget(m_scroll, 1);

    m_debounce.setSingleShot(true);
    m_debounce.setInterval(debounce);
    connect(&m_debounce, &QTimer::timeout, this, &AssetCenterView::searchSettled);
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        // Starting a running timer restarts it, so the search settles only after a pause in
        // typing. With an interval of 350 ms, keys at 0, 200 and 400 ms give one timeout at about
        // 750 ms.
        m_debounce.start();
        // The empty title depends on the typed text, so it is brought up to date at once and does
        // not wait for the timer.
        updateState();
    });
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        if (m_state)
            m_state->refresh();
    });
    connect(m_folderPath, &QAbstractButton::clicked, this, [this] {
        if (!m_state)
            return;
        // nullopt means no folder, the state in which updateState() hides this button. It has to
        // be set before the refresh so that the refresh runs without the folder.
        m_state->setFolder(std::nullopt);
        m_state->refresh();
    });
    connect(m_more, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->load();
    });
    connect(m_grid, &LazyGrid::lastTileShown, this, &AssetCenterView::lastTileShown);

    if (m_state) {
        // Qt calls slots in the order they were connected. With this loop first, a change of
        // assets or folders fills the grid before updateState() decides what is visible around it.
        // The list form works only while the signals in it share one signature.
        for (auto signal : {&AssetCenterStore::assetsChanged, &AssetCenterStore::foldersChanged})
            connect(m_state, signal, this, &AssetCenterView::refreshGrid);
        for (auto signal : {&AssetCenterStore::loadingChanged, &AssetCenterStore::errorChanged,
                            &AssetCenterStore::hasMoreChanged, &AssetCenterStore::typeChanged,
                            &AssetCenterStore::folderChanged, &AssetCenterStore::assetsChanged,
                            &AssetCenterStore::foldersChanged})
            connect(m_state, signal, this, &AssetCenterView::updateState);
    }
    // The workspace belongs to the app store, not to the asset store, so its change needs a
    // connection of its own to switch the workspace block and the empty state.
    connect(m_store, &AppStore::teamChanged, this, &AssetCenterView::updateState);
    // Signals report later changes only, so whatever the store already holds is drawn here once.
    refreshGrid();
    updateState();
}

AssetCenterView::~AssetCenterView() = default;

// The row starts on the store's type, or on "image" without a store. A chosen chip goes to the
// store, and updateState() sets the selection back from there.
QWidget *AssetCenterView::buildHeader()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_types = new ChipTabs({{QStringLiteral("image"), QStringLiteral("图片")}, {QStringLiteral("video"), QStringLiteral("视频")}},
                           m_state ? m_state->type() : QStringLiteral("image"), true, row);
    m_types->setObjectName(QStringLiteral("assetTypes"));
    m_types->setAccessibleName(QStringLiteral("类型"));
    m_types->setMaximumWidth(200);
    connect(m_types, &ChipTabs::chosen, this, [this](const QString &type) {
        if (m_state)
            m_state->filter(type);
    });
    layout->addWidget(m_types);
    layout->addStretch(1);
    layout->addWidget(caption(QStringLiteral("最新优先"), row));
    return row;
}

// Shown by updateState() while the team ID is empty. The button only asks the app store to show
// the teams; this block disappears when teamChanged brings an ID.
QWidget *AssetCenterView::buildNoWorkspace()
{
    m_noWorkspace = new QWidget;
    m_noWorkspace->setObjectName(QStringLiteral("assetNoWorkspace"));
    auto *layout = new QVBoxLayout(m_noWorkspace);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new EmptyState(QStringLiteral("选择工作空间查看作品"), QString(),
                                     QStringLiteral("square.stack.3d.up"), m_noWorkspace));
    auto *choose = new ActionButton(QStringLiteral("选择空间"), QString(), true, m_noWorkspace);
    choose->setObjectName(QStringLiteral("chooseWorkspace"));
    connect(choose, &QPushButton::clicked, this, [this] { m_store->setShowTeams(true); });
    layout->addWidget(choose);
    return m_noWorkspace;
}

QWidget *AssetCenterView::buildErrorRow()
{
    m_errorRow = new QWidget;
    m_errorRow->setObjectName(QStringLiteral("assetErrorRow"));
    auto *layout = new QHBoxLayout(m_errorRow);
    layout->setContentsMargins(0, 0, 0, 0);
    m_errorText = new ErrorText(QString(), m_errorRow);
    auto *retry = new QPushButton(QStringLiteral("重试"), m_errorRow);
    retry->setObjectName(QStringLiteral("assetRetry"));
    connect(retry, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->load(); // the page that failed
    });
    layout->addWidget(m_errorText, 1);
    layout->addWidget(retry);
    return m_errorRow;
}

// Moves two indexes inwards over blanks and copies what lies between. For "\t cat  " (7
// characters) start stops at 2 and end at 5, giving the 3 characters "cat". In an all-blank text
// start reaches end, the second loop does not run and the result is empty.
QString AssetCenterView::trimmedSearch(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [&text](qsizetype at) { return text.at(at) == u' ' || text.at(at) == u'\t'; };
    while (start < end && blank(start))
        ++start;
    while (end > start && blank(end - 1))
        --end;
    return text.mid(start, end - start);
}

// A search text wins over the type. Without one, any type other than "image" gets the video
// wording.
QString AssetCenterView::emptyTitle(const QString &search, const QString &type)
{
    if (!search.isEmpty())
        return QStringLiteral("未找到相关作品");
    return QStringLiteral("暂无") + (type == u"image" ? QStringLiteral("图片") : QStringLiteral("视频"))
           + QStringLiteral("作品");
}

void AssetCenterView::searchSettled()
{
    if (!m_state)
        return;
    const QString keyword = trimmedSearch(m_search->text());
    // Compared after trimming, so adding a space behind "cat", or typing a letter and deleting it
    // within the pause, starts no new request.
    if (keyword == m_state->keyword())
        return;
    m_state->setKeyword(keyword);
    m_state->refresh();
}

// Rebuilds the whole list, folders first and assets after them. lastTileShown() relies on this
// order: whenever there are assets, the last tile is one of them.
void AssetCenterView::refreshGrid()
{
    if (!m_state)
        return;
    QList<JSON> items;
    items.reserve(m_state->folders().size() + m_state->assets().size());
    for (const JSON &folder : m_state->folders())
        items.append(AssetGridCell::folderItem(folder));
    for (const JSON &asset : m_state->assets())
        items.append(AssetGridCell::assetItem(asset));
    m_grid->setItems(std::move(items));
}

// Derives every visibility, text and enabled flag from the current store state instead of from the
// signal that fired. It can therefore be called at any time and in any order with other updates.
void AssetCenterView::updateState()
{
    if (!m_state)
        return;
    const bool workspace = !m_store->teamID().isEmpty();
    const bool loading = m_state->loading();
    m_refresh->setEnabled(!loading);
    m_types->setSelection(m_state->type());
    m_noWorkspace->setVisible(!workspace);
    const std::optional<JSON> &folder = m_state->folder();
    // Leaving a folder only hides the button; the old name stays in it until another folder
    // replaces the text.
    m_folderPath->setVisible(folder.has_value());
    if (folder)
        m_folderPath->setText(QStringLiteral("全部 / ") + folder->text(u"name"));
    m_errorRow->setVisible(m_state->error().has_value());
    m_errorText->setText(m_state->error().value_or(QString()));
    m_spinner->setVisible(loading);
    // An empty list counts as a result only when nothing is loading, no error is shown and a
    // workspace is selected. Otherwise the spinner, the error row or the workspace block already
    // explains the missing tiles.
    const bool empty = !loading && !m_state->error() && m_state->assets().isEmpty() && m_state->folders().isEmpty()
                       && workspace;
    m_empty->setVisible(empty);
    if (empty)
        m_empty->setTitle(emptyTitle(m_search->text(), m_state->type()));
    // Hidden while loading, when the spinner stands directly above its place.
    m_more->setVisible(m_state->hasMore() && !loading);
}

void AssetCenterView::lastTileShown()
{
    // Without assets the last tile can only be a folder, and seeing it must not ask for another
    // page.
    if (!m_state || m_state->assets().isEmpty() || !m_state->hasMore())
        return;
    // The grid ends with the assets, so its last tile is the last asset's.
    m_state->load();
}

// Unwraps the payload from the grid item. A folder becomes the store's filter and reloads the list
// in place, while a work opens its sheet and leaves the list alone.
void AssetCenterView::pressed(const JSON &item)
{
    if (!m_state)
        return;
    const JSON value = AssetGridCell::payload(item);
    if (AssetGridCell::isFolder(item)) {
        m_state->setFolder(value);
        m_state->refresh();
        return;
    }
    open(value);
}

void AssetCenterView::open(const JSON &asset)
{
    // A second press while a sheet is open is ignored. m_sheet is a QPointer, so it also becomes
    // null if the sheet is deleted without finishing.
    if (m_sheet)
        return;
    // The page owns it: the sheet closes with the page (a sign-out deletes it).
    auto *sheet = new AssetDetailSheet(asset, m_context.images(), [this](JSON reference) { reuse(reference); }, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // reuse() may already have cleared m_sheet, and a newer sheet may have taken its place;
        // only the sheet that finished may be forgotten.
        if (m_sheet == sheet)
            m_sheet = nullptr;
    });
    sheet->open();
}

void AssetCenterView::reuse(const JSON &reference)
{
    // The sheet closes first; the composer then finds the reference waiting.
    if (AssetDetailSheet *sheet = m_sheet) {
        // Cleared before close() so that the page no longer counts the sheet as open. The call
        // comes from the sheet's own button handler, which can still return because Qt deletes a
        // WA_DeleteOnClose widget later, from the event loop.
        m_sheet = nullptr;
        sheet->close();
    }
    // The draft is stored before the tab changes, so it is already there when the other page comes
    // up.
    m_store->setAssetDraft(reference);
    m_store->setSelectedTab(AppTab::inspiration);
}

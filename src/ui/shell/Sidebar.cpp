/*
 * Builds the sidebar column and keeps it in step with two stores. A click on a row runs
 * setSelection(), which writes only to the stores; their signals lead back to updateSelection(),
 * which marks the rows from what selection() derives. Area rows are made once from a table, while
 * conversation rows are discarded and rebuilt when the list changes. The inspiration store may be
 * absent or gone, so its pointer is checked before use and the area rows work without it.
 */
#include "ui/shell/Sidebar.h"

#include "store/AppStore.h"
#include "store/InspirationStore.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/controls/ButtonStyles.h"
#include "ui/kit/controls/PlainText.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/SymbolBinding.h"
#include "ui/kit/theme/Tone.h"
#include "ui/kit/page/PageContext.h"
#include "ui/shell/AccountFooter.h"
#include "ui/shell/SidebarRow.h"
#include "ui/shell/WorkspaceMenu.h"

#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int headerMargin = 12;
// Shared by the area rows, the caption and the scrolled list, so that their edges line up.
constexpr int listMargin = 8;

struct AreaRow {
    AppTab area;
    const char16_t *title;
    const char16_t *icon;
};

// The order here is the order on screen and the order in which rows() returns the area rows.
constexpr AreaRow areaRows[] = {
    {AppTab::inspiration, u"灵感创作", u"sparkles"},
    {AppTab::projects, u"短剧创作", u"film.stack"},
    {AppTab::assets, u"资产中心", u"photo.on.rectangle.angled"},
};

} // namespace

Sidebar::Sidebar(PageContext &context, QWidget *parent)
    : QWidget(parent), m_store(context.store()), m_inspiration(m_store->inspiration())
{
    AppStore *store = m_store;
    setObjectName(QStringLiteral("sidebar"));

    auto *header = new QWidget(this);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(headerMargin, headerMargin, headerMargin, headerMargin);
    headerLayout->setSpacing(12);
    m_workspaceMenu = new WorkspaceMenu(store, header);
    m_newCreation = new QPushButton(QStringLiteral("新建创作"), header);
    m_newCreation->setObjectName(QStringLiteral("newCreationButton"));
    ButtonStyles::primary(m_newCreation, true);
    SymbolBinding::bind(m_newCreation, {QStringLiteral("square.and.pencil"), Brand::onAccent, 15, Brand::muted});
    m_newCreation->setToolTip(QStringLiteral("新建创作 (%1)")
                                  .arg(QKeySequence(Qt::CTRL | Qt::Key_N).toString(QKeySequence::NativeText)));
    // Shows the area first, then opens the empty id, which stands for a fresh conversation.
    // Without an inspiration store the click still switches the area.
    connect(m_newCreation, &QPushButton::clicked, this, [this] {
        m_store->setSelectedTab(AppTab::inspiration);
        if (m_inspiration)
            m_inspiration->open(QString());
    });
    headerLayout->addWidget(m_workspaceMenu);
    headerLayout->addWidget(m_newCreation);

    // The area rows and the caption of the recent list stay in place; only the list scrolls.
    auto *areas = new QWidget(this);
    auto *areaList = new QVBoxLayout(areas);
    areaList->setContentsMargins(listMargin, 0, listMargin, 0);
    areaList->setSpacing(2);
    for (const AreaRow &area : areaRows) {
        const SidebarItem item = SidebarItem::tab(area.area);
        // makeRow() already calls selection(), so both store pointers must be set before this
        // loop; the initializer list sees to that.
        SidebarRow *row = makeRow(item, QString::fromUtf16(area.title), QString::fromUtf16(area.icon), areas);
        m_areaRows.append({item, row});
        areaList->addWidget(row);
    }
    // The layout puts its own spacing of 2 between the last row and the caption as well, so a
    // spacer of 16 - 2 = 14 makes a gap of 16.
    areaList->addSpacing(16 - areaList->spacing());
    m_caption = new QLabel(QStringLiteral("最近创作"), areas);
    m_caption->setObjectName(QStringLiteral("recentCaption"));
    m_caption->setFont(Fonts::weighted(Fonts::caption(), QFont::Medium));
    m_caption->setContentsMargins(listMargin, 0, 0, 0);
    Tones::apply(m_caption, Tone::muted);
    areaList->addWidget(m_caption);
    areaList->addSpacing(4);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("sidebarScroll"));
    m_scroll->setFocusPolicy(Qt::NoFocus); // the rows take the focus
    m_scroll->setProperty("kitTransparent", true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar keeps its place whether or not there is anything to scroll, inside the list's
    // right margin, so rows never change width when the list grows past the window.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // With nothing to scroll the bar is disabled, which the kit draws without a handle.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this](int minimum, int maximum) { m_scroll->verticalScrollBar()->setEnabled(maximum > minimum); });
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(content);
    QVBoxLayout *list = m_listLayout;
    list->setSpacing(2);
    m_listStatus = new QLabel(content);
    m_listStatus->setObjectName(QStringLiteral("recentStatus"));
    m_listStatus->setFont(Fonts::callout());
    m_listStatus->setContentsMargins(listMargin, 0, 0, 0);
    Tones::apply(m_listStatus, Tone::muted);
    list->addWidget(m_listStatus);
    // Conversation rows get a layout of their own, so that a rebuild can simply append them and
    // they still stand between the status text and the "加载更多" button.
    m_conversationList = new QVBoxLayout;
    m_conversationList->setContentsMargins(0, 0, 0, 0);
    m_conversationList->setSpacing(2);
    list->addLayout(m_conversationList);
    m_more = new QPushButton(QStringLiteral("加载更多"), content);
    m_more->setObjectName(QStringLiteral("moreConversationsButton"));
    m_more->setFlat(true);
    m_more->setProperty("kitButton", QStringLiteral("link"));
    m_more->setContentsMargins(0, 0, 0, 0);
    m_more->setFont(Fonts::callout());
    Tones::apply(m_more, Tone::green);
    m_more->setCursor(Qt::PointingHandCursor);
    connect(m_more, &QPushButton::clicked, this, [this] {
        if (m_inspiration)
            m_inspiration->more(false);
    });
    list->addSpacing(2);
    auto *moreRow = new QHBoxLayout;
    moreRow->setContentsMargins(listMargin, 0, 0, 0);
    moreRow->addWidget(m_more);
    moreRow->addStretch(1);
    list->addLayout(moreRow);
    // Takes up the spare height, which keeps a short list at the top.
    list->addStretch(1);
    // Called once the content has its layout, as QScrollArea requires. The scroll area becomes the
    // owner of the widget, which was created without a parent.
    m_scroll->setWidget(content);

    m_footer = new AccountFooter(context, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(areas);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_footer);

    connect(store, &AppStore::selectedTabChanged, this, &Sidebar::updateSelection);
    connect(store, &AppStore::teamChanged, this, &Sidebar::updateNewCreation);
    if (m_inspiration) {
        // Rows are replaced after the store's step: a click on a row may be what changed the list.
        connect(m_inspiration, &InspirationStore::conversationsChanged, this, &Sidebar::rebuildConversations,
                Qt::QueuedConnection);
        // Unlike the rebuild, this runs at once: it touches only the status text and the button
        // and deletes nothing, so it is harmless in the middle of a click.
        connect(m_inspiration, &InspirationStore::conversationsChanged, this, &Sidebar::updateListState);
        // The newly opened conversation may have no row yet. No row is marked then, until
        // rebuildConversations() has added it and updates the selection again.
        connect(m_inspiration, &InspirationStore::conversationIDChanged, this, &Sidebar::updateSelection);
        connect(m_inspiration, &InspirationStore::loadingChanged, this, &Sidebar::updateListState);
        connect(m_inspiration, &InspirationStore::hasMoreConversationsChanged, this, &Sidebar::updateListState);
    }
    // The signals report only later changes, so the present state of the stores is taken over by
    // hand here. All the widgets these calls touch exist by now.
    fitListMargin();
    rebuildConversations();
    updateListState();
    updateNewCreation();
}

// An open conversation counts only inside the inspiration area. With conversation "7" open, the
// assets area gives the assets item; back in inspiration the result is conversation "7", and the
// inspiration row itself stays unmarked. If "7" is not among the listed conversations, no row is
// marked.
std::optional<SidebarItem> Sidebar::selection() const
{
    const AppTab tab = m_store->selectedTab();
    if (tab != AppTab::inspiration)
        return SidebarItem::tab(tab);
    if (m_inspiration && !m_inspiration->conversationID().isEmpty())
        return SidebarItem::conversation(m_inspiration->conversationID());
    return SidebarItem::tab(AppTab::inspiration);
}

void Sidebar::setSelection(std::optional<SidebarItem> item)
{
    if (!item)
        return;
    if (item->kind == SidebarItem::Kind::conversation) {
        m_store->setSelectedTab(AppTab::inspiration);
        // Choosing the open conversation does not load it again.
        if (m_inspiration && item->conversationID != m_inspiration->conversationID())
            m_inspiration->open(item->conversationID);
        return;
    }
    // The inspiration row, chosen while already there, starts a fresh conversation.
    if (item->area == AppTab::inspiration && m_store->selectedTab() == AppTab::inspiration && m_inspiration)
        m_inspiration->open(QString());
    // Must come after the test above, which needs the area as it was before the click. Coming from
    // assets with conversation "7" open, a click on the inspiration row returns to "7"; only a
    // second click clears it. Switching first would clear it on the first click.
    m_store->setSelectedTab(item->area);
}

QList<SidebarRow *> Sidebar::rows() const
{
    QList<SidebarRow *> all;
    for (const auto &[item, row] : m_areaRows)
        all.append(row);
    // Conversation rows are held by guarded pointers, which turn null when the widget is deleted;
    // area rows live as long as the sidebar and need no check.
    for (const auto &[item, row] : m_conversationRows)
        if (row)
            all.append(row);
    return all;
}

// Returns null for a conversation that is not in the list at present, so callers have to check.
SidebarRow *Sidebar::row(const SidebarItem &item) const
{
    for (const auto &[key, row] : m_areaRows)
        if (key == item)
            return row;
    for (const auto &[key, row] : m_conversationRows)
        if (key == item && row)
            return row;
    return nullptr;
}

SidebarRow *Sidebar::makeRow(const SidebarItem &item, const QString &title, const QString &icon, QWidget *parent)
{
    // The action holds its own copy of the item and a guarded pointer to the sidebar, so it
    // depends neither on the row lists nor on the sidebar still being alive.
    const QPointer<Sidebar> self(this);
    return new SidebarRow(title, icon, selection() == item, [self, item] {
        if (self)
            self->setSelection(item);
    }, parent);
}

void Sidebar::rebuildConversations()
{
    for (const auto &[item, row] : std::as_const(m_conversationRows)) {
        if (!row)
            continue;
        // deleteLater() leaves the widget in place until control returns to the event loop. Hiding
        // it now keeps old and new rows from showing together.
        row->hide();
        row->deleteLater();
    }
    // Cleared at once, so that rows() and row() never hand out a row that is waiting for its
    // deletion.
    m_conversationRows.clear();
    if (!m_inspiration)
        return;
    QWidget *content = m_scroll->widget();
    for (const JSON &conversation : m_inspiration->conversations()) {
        const SidebarItem item = SidebarItem::conversation(conversation.id());
        const QString title = conversation.text(u"title");
        SidebarRow *row = makeRow(item, title.isEmpty() ? QStringLiteral("未命名创作") : title,
                                  QStringLiteral("bubble.left"), content);
        // Takes the title as stored: an untitled conversation shows the fallback text in its row
        // but gets an empty tooltip.
        PlainText::setToolTip(row, title);
        m_conversationList->addWidget(row);
        m_conversationRows.append({item, row});
    }
    updateSelection();
}

void Sidebar::updateSelection()
{
    const std::optional<SidebarItem> current = selection();
    for (const auto &[item, row] : std::as_const(m_areaRows))
        row->setSelected(current == item);
    for (const auto &[item, row] : std::as_const(m_conversationRows))
        if (row)
            row->setSelected(current == item);
}

// A missing store counts as an empty list that is not loading. Loading more into a filled list
// shows no status, since the label is visible only while the list is empty.
void Sidebar::updateListState()
{
    const bool empty = !m_inspiration || m_inspiration->conversations().isEmpty();
    const bool loading = m_inspiration && m_inspiration->loading();
    m_listStatus->setText(loading ? QStringLiteral("加载中…") : QStringLiteral("暂无创作记录"));
    m_listStatus->setVisible(empty);
    m_more->setVisible(m_inspiration && m_inspiration->hasMoreConversations());
}

void Sidebar::updateNewCreation()
{
    // A team without an id counts as no team, and the button stays disabled.
    const std::optional<JSON> &team = m_store->team();
    m_newCreation->setEnabled(team && !team->id().isEmpty());
}

void Sidebar::fitListMargin()
{
    // The scroll bar stands in the list's right margin: rows end where the area rows end.
    const int bar = m_scroll->verticalScrollBar()->sizeHint().width();
    // With a bar 6 wide the right margin is 8 - 6 = 2, so rows end 8 before the edge, like the
    // area rows. A bar wider than 8 would give a negative margin, hence the floor of 0.
    m_listLayout->setContentsMargins(listMargin, 0, qMax(0, listMargin - bar), listMargin);
}

void Sidebar::changeEvent(QEvent *event)
{
    // The bar's width comes from the style, so it is measured again after a change. Such events
    // can arrive during construction; m_more is created after the scroll area and the list layout,
    // so once it is set both of them exist.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && m_more)
        fitListMargin();
    QWidget::changeEvent(event);
}

void Sidebar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The colour is resolved at each paint, so no stored copy has to be renewed when the theme
    // changes.
    painter.fillRect(rect(), Brand::sidebar.resolve(this));
}

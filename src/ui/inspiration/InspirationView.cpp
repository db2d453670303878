/*
 * Runs the creation screen: a header, a scrolling column of notices, turns and composer, and the
 * polling that keeps the turns fresh. Store signals lead to `render`, which sets the small widgets
 * and has `renderTurns` match turns to slots by id. A slot starts as an empty holder of guessed
 * height; a zero timer later runs `buildCardsNearView`, which makes cards just for slots near the
 * visible part. `m_followComposer` decides whether the view then sticks to the composer or to what
 * the reader sees. Polling goes round from timer to `tick`, `pollNow` and `runPoll`, with `m_loop`
 * marking the current loop.
 */
#include "ui/inspiration/InspirationView.h"

#include "core/rules/Inspiration.h"
#include "store/AppStore.h"
#include "store/InspirationStore.h"
#include "ui/inspiration/AgentTurnCard.h"
#include "ui/inspiration/InspirationComposer.h"
#include "ui/inspiration/InspirationHistorySheet.h"
#include "ui/inspiration/InspirationRecordCard.h"
#include "ui/inspiration/TextButton.h"
#include "ui/kit/controls/AccessibleCollection.h"
#include "ui/kit/controls/ActionButton.h"
#include "ui/kit/controls/BrandLogo.h"
#include "ui/kit/controls/EmptyState.h"
#include "ui/kit/controls/ErrorText.h"
#include "ui/kit/controls/PageScroll.h"
#include "ui/kit/controls/ReadableWidth.h"
#include "ui/kit/controls/SurfaceCard.h"
#include "ui/kit/media/MediaPreview.h"
#include "ui/kit/page/AppActivity.h"
#include "ui/kit/page/LayoutOrder.h"
#include "ui/kit/page/PageContext.h"
#include "ui/kit/page/PullToRefresh.h"
#include "ui/kit/sheets/SheetPresenter.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/SymbolBinding.h"
#include "ui/kit/theme/Tone.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

// A coroutine only through its `co_return`, which gives the caller a task that is already done
// when it gets it. The pointer is tested since the store may be gone by the time of a pull.
QCoro::Task<void> refreshNow(QPointer<InspirationStore> state)
{
    if (state)
        state->refresh();
    co_return;
}

} // namespace

InspirationView::InspirationView(PageContext &context, QWidget *parent, std::chrono::milliseconds interval)
    : QWidget(parent), m_context(context), m_store(context.store()), m_state(context.store()->inspiration()),
      m_interval(interval), m_timer(new QTimer(this)), m_buildCards(new QTimer(this)),
      m_presenter(new SheetPresenter(this))
{
    setObjectName(QStringLiteral("inspirationView"));
    m_lastTeam = teamID();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The new-creation handler in the header uses `m_composer`, which `buildBlocks` makes only
    // further down; that works because the handler reads the member at the click, not here.
    root->addWidget(buildHeader());
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    root->addWidget(m_progress);

    m_scroll = new PageScroll(this);
    m_scroll->setObjectName(QStringLiteral("inspirationScroll"));
    m_scroll->setWidget(new ReadableWidth(820, buildBlocks(), m_scroll));
    root->addWidget(m_scroll, 1);

    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &InspirationView::tick);
    m_buildCards->setSingleShot(true);
    // Zero delay and single shot: several starts in one go of the event loop, from scrolling,
    // resizing or rendering, end in one build once control is back there.
    m_buildCards->setInterval(0);
    connect(m_buildCards, &QTimer::timeout, this, &InspirationView::buildCardsNearView);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, m_buildCards, qOverload<>(&QTimer::start));
    // The view keeps following the composer while cards settle their heights, until the reader
    // scrolls away from it.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // A range that shrank under the view also moves it, with places not yet laid out; at the
        // end of the list the reader is by the composer whatever they say.
        const QScrollBar *bar = m_scroll->verticalScrollBar();
        // Scrolling done by `followComposer` itself is left out, or its steps would be taken for
        // the reader's.
        if (!m_adjusting)
            m_followComposer = bar->value() == bar->maximum() || composerInView();
    });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &InspirationView::followComposer);
    m_scroll->viewport()->installEventFilter(this);
    // The list's pull-to-refresh asks the store and returns at once: the store runs the load.
    new PullToRefresh(m_scroll, [state = QPointer(m_state)] { return refreshNow(state); }, this);

    // One `render` serves these signals; it reads the store anew each time, so it need not know
    // which of them arrived.
    for (auto signal : {&InspirationStore::errorChanged, &InspirationStore::setupErrorsChanged,
                        &InspirationStore::uncertainChanged, &InspirationStore::nextCursorChanged,
                        &InspirationStore::busyChanged, &InspirationStore::loadingChanged,
                        &InspirationStore::conversationsChanged, &InspirationStore::conversationIDChanged})
        connect(m_state, signal, this, &InspirationView::render);
    connect(m_state, &InspirationStore::turnsChanged, this, &InspirationView::render);
    connect(m_state, &InspirationStore::conversationIDChanged, this, &InspirationView::restartPolling);
    connect(m_store, &AppStore::busyChanged, this, &InspirationView::render);
    connect(m_store, &AppStore::teamChanged, this, &InspirationView::workspaceChanged);
    connect(m_store, &AppStore::refreshTickChanged, m_state, &InspirationStore::refresh);
    connect(m_store, &AppStore::assetDraftChanged, m_composer, &InspirationComposer::consumeAssetDraft);
    connect(context.activity(), &AppActivity::stateChanged, this, &InspirationView::restartPolling);
    connect(m_composer, &InspirationComposer::noticeChanged, this, &InspirationView::render);
    // A hand-over may have been made before this view existed, when its signal was not yet
    // connected here; it is picked up now.
    m_composer->consumeAssetDraft();
    render();
    restartPolling();
}

InspirationView::~InspirationView() = default;

QString InspirationView::title(const QList<JSON> &conversations, const QString &conversationID)
{
    if (!conversationID.isEmpty()) {
        for (const JSON &conversation : conversations) {
            if (conversation.id() == conversationID)
                return conversation.text(u"title");
        }
    }
    return QStringLiteral("灵感创作");
}

QString InspirationView::titleText() const { return m_title->text(); }

QToolButton *InspirationView::toolButton(const QString &label, const QString &symbol, const QString &name)
{
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    button->setToolTip(label);
    button->setAccessibleName(label);
    button->setAutoRaise(true);
    SymbolBinding::bind(button, {symbol, Brand::soft, 18});
    return button;
}

QWidget *InspirationView::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    // The area's title sits and reads as the other areas' navigation titles do.
    row->setContentsMargins(12, 8, 12, 8);
    m_title = new QLabel(header);
    m_title->setObjectName(QStringLiteral("inspirationTitle"));
    m_title->setFont(Fonts::headline());
    Tones::apply(m_title, Tone::text);
    row->addWidget(m_title, 1);
    m_refresh = toolButton(QStringLiteral("刷新"), QStringLiteral("arrow.clockwise"), QStringLiteral("refresh"));
    m_historyButton = toolButton(QStringLiteral("历史创作"), QStringLiteral("clock.arrow.circlepath"), QStringLiteral("history"));
    m_new = toolButton(QStringLiteral("新建创作"), QStringLiteral("square.and.pencil"), QStringLiteral("newCreation"));
    connect(m_refresh, &QToolButton::clicked, m_state, &InspirationStore::refresh);
    connect(m_historyButton, &QToolButton::clicked, this, &InspirationView::openHistory);
    connect(m_new, &QToolButton::clicked, this, [this] {
        m_state->open(QString());
        m_composer->setPrompt(QString());
        m_composer->setReferences({});
    });
    for (QToolButton *button : {m_refresh, m_historyButton, m_new})
        row->addWidget(button);
    return header;
}

QWidget *InspirationView::buildBlocks()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(12);

    m_noWorkspace = new QWidget(content);
    auto *noWorkspace = new QVBoxLayout(m_noWorkspace);
    noWorkspace->setContentsMargins(0, 0, 0, 0);
    noWorkspace->addWidget(new EmptyState(QStringLiteral("选择你的工作空间"), QStringLiteral("灵感作品和积分按工作空间保存"),
                                          QStringLiteral("square.stack.3d.up"), m_noWorkspace));
    auto *choose = new ActionButton(QStringLiteral("选择空间"), QString(), true, m_noWorkspace);
    choose->setObjectName(QStringLiteral("chooseWorkspace"));
    connect(choose, &QPushButton::clicked, this, [this] { m_store->setShowTeams(true); });
    noWorkspace->addWidget(choose);
    column->addWidget(m_noWorkspace);

    auto *errorCard = new SurfaceCard(12, content);
    m_errorCard = errorCard;
    m_errorText = new ErrorText(QString(), errorCard);
    m_errorRefresh = TextButton::make(QStringLiteral("刷新记录"), QStringLiteral("refreshRecords"), errorCard);
    connect(m_errorRefresh, &QPushButton::clicked, m_state, &InspirationStore::refresh);
    errorCard->content()->addWidget(m_errorText);
    errorCard->content()->addWidget(m_errorRefresh, 0, Qt::AlignLeft);
    column->addWidget(m_errorCard);

    m_setup = new QLabel(content);
    m_setup->setObjectName(QStringLiteral("setupErrors"));
    m_setup->setFont(Fonts::footnote());
    m_setup->setWordWrap(true);
    Tones::apply(m_setup, Tone::muted);
    column->addWidget(m_setup);

    auto *uncertain = new SurfaceCard(12, content);
    m_uncertainCard = uncertain;
    auto *uncertainTitle = new QLabel(QStringLiteral("上次提交结果待确认"), uncertain);
    uncertainTitle->setFont(Fonts::headline());
    Tones::apply(uncertainTitle, Tone::text);
    auto *uncertainText = new QLabel(QStringLiteral("请刷新并检查历史创作，确认是否已有任务，避免重复生成和扣费。"), uncertain);
    uncertainText->setWordWrap(true);
    Tones::apply(uncertainText, Tone::muted);
    m_acknowledge = TextButton::make(QStringLiteral("已核对记录，继续创作"), QStringLiteral("acknowledgeUncertain"), uncertain);
    connect(m_acknowledge, &QPushButton::clicked, m_state, &InspirationStore::acknowledgeUncertain);
    uncertain->content()->addWidget(uncertainTitle);
    uncertain->content()->addWidget(uncertainText);
    uncertain->content()->addWidget(m_acknowledge, 0, Qt::AlignLeft);
    column->addWidget(m_uncertainCard);

    m_older = TextButton::make(QStringLiteral("加载更早记录"), QStringLiteral("olderTurns"), content);
    connect(m_older, &QPushButton::clicked, this, [this] { m_state->more(true); });
    column->addWidget(m_older, 0, Qt::AlignHCenter);

    // The turns alone in a widget of their own: it is their list for screen readers.
    m_turnList = new QWidget(content);
    m_turnList->setObjectName(QStringLiteral("turnList"));
    m_turnList->setAccessibleName(QStringLiteral("创作记录"));
    m_turns = new QVBoxLayout(m_turnList);
    m_turns->setContentsMargins(0, 0, 0, 0);
    m_turns->setSpacing(12);
    AccessibleCollection::installOnLayout(m_turns);
    column->addWidget(m_turnList);

    m_welcome = buildWelcome();
    m_welcome->setParent(content);
    column->addWidget(m_welcome);

    m_composer = new InspirationComposer(m_store, m_context.images(), content);
    column->addWidget(m_composer);

    m_notice = new QLabel(content);
    m_notice->setObjectName(QStringLiteral("localNotice"));
    m_notice->setFont(Fonts::footnote());
    Tones::apply(m_notice, Tone::green);
    column->addWidget(m_notice);
    column->addStretch(1);
    return content;
}

QWidget *InspirationView::buildWelcome()
{
    auto *welcome = new QWidget;
    welcome->setObjectName(QStringLiteral("welcome"));
    auto *column = new QVBoxLayout(welcome);
    column->setContentsMargins(0, 72, 0, 16);
    column->setSpacing(8);
    column->addWidget(new BrandLogo(false, 44, welcome), 0, Qt::AlignHCenter);
    auto *title = new QLabel(QStringLiteral("今天想创作什么？"), welcome);
    title->setFont(Fonts::system(26, QFont::DemiBold));
    Tones::apply(title, Tone::text);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto *detail = new QLabel(QStringLiteral("用 Agent 规划创作，或直接生成图片与视频"), welcome);
    Tones::apply(detail, Tone::muted);
    column->addWidget(detail, 0, Qt::AlignHCenter);
    return welcome;
}

QString InspirationView::teamID() const
{
    return m_store->team() ? m_store->team()->id() : QString();
}

// Work of either store or a running load locks the screen's buttons. The history sheet asks this
// too, through the callback given in `openHistory`.
bool InspirationView::locked() const
{
    return m_state->busy() || m_store->busy() || m_state->loading();
}

void InspirationView::render()
{
    const bool isLocked = locked();
    const QString team = teamID();
    m_title->setText(title(m_state->conversations(), m_state->conversationID()));
    for (QToolButton *button : {m_refresh, m_historyButton, m_new})
        button->setEnabled(!isLocked);
    // Narrower than `isLocked`: work of the app store alone disables the buttons without showing
    // the bar.
    m_progress->setVisible(m_state->loading() || m_state->busy());
    m_noWorkspace->setVisible(team.isEmpty());
    m_errorCard->setVisible(m_state->error().has_value());
    m_errorText->setText(m_state->error().value_or(QString()));
    m_errorRefresh->setEnabled(!isLocked);
    m_setup->setText(m_state->setupErrors().join(QStringLiteral(" · ")));
    m_setup->setVisible(!m_state->setupErrors().isEmpty());
    m_uncertainCard->setVisible(m_state->uncertain());
    m_acknowledge->setEnabled(!isLocked);
    m_older->setVisible(!m_state->nextCursor().isEmpty());
    m_older->setEnabled(!isLocked);
    renderTurns();
    // Needs all three: no conversation open, no turns and a workspace chosen. Without a workspace
    // the block for choosing one shows instead; in a chosen workspace, an open conversation that
    // has no turns yet shows neither.
    m_welcome->setVisible(m_state->conversationID().isEmpty() && m_state->turns().isEmpty() && !team.isEmpty());
    m_notice->setText(m_composer->notice());
    m_notice->setVisible(!m_composer->notice().isEmpty());
    m_composer->render();
}

void InspirationView::renderTurns()
{
    // Slots are kept by turn id so the cards' own state and the scroll position survive each poll;
    // a turn that did not change costs a lookup.
    const bool isLocked = locked();
    // Each run stamps the slots it meets with a new number; a slot left with an old one belongs to
    // a turn that is gone. With slots a, b, c and turns b, c, d, pass 8 stamps b and c, inserts d
    // with 8, and leaves a at 7 to be removed below.
    const quint64 pass = ++m_renderPass;
    QList<QString> order;
    order.reserve(m_state->turns().size());
    QList<QWidget *> holders;
    holders.reserve(m_state->turns().size());
    for (const JSON &turn : m_state->turns()) {
        const QString id = turn.id();
        auto found = m_slots.find(id);
        // A second turn with an id already met in this pass is skipped, so that one holder is not
        // listed twice.
        if (found != m_slots.end() && found->pass == pass)
            continue;
        const bool made = found == m_slots.end();
        if (made)
            found = m_slots.insert(id, TurnSlot{newHolder(), nullptr, JSON(), pass});
        TurnSlot &slot = *found;
        slot.pass = pass;
        if (made || slot.turn != turn) {
            const bool agent = turn.text(u"kind") == u"agent";
            slot.turn = turn;
            slot.holder->setAccessibleName(turnName(turn));
            // A slot whose turn changed kind cannot reuse its card; the dropped one is made anew
            // in the other class by `buildCardsNearView`.
            if (slot.card && agent != bool(qobject_cast<AgentTurnCard *>(slot.card)))
                dropCard(slot);
        }
        // Also done for an unchanged turn, because the lock may have changed and agent cards are
        // told of it.
        if (slot.card)
            bindCard(slot, isLocked);
        order.append(id);
        holders.append(slot.holder);
    }
    // Compares the holder pointers in order, so an added, removed or moved turn counts, while a
    // turn with new content does not. `m_holders` must still describe the present layout when
    // `arrange` gets it, so it is replaced only at the end.
    const bool reordered = holders != m_holders;
    // Only the holders out of place move (older turns arriving move none of the held ones); a new
    // holder is shown at once, so the places read when building cards count it.
    if (reordered)
        LayoutOrder::arrange(m_turns, 0, m_holders, holders);
    // Store signals may arrive inside a card's own button press: the slot goes later.
    if (m_slots.size() > order.size()) {
        // `order` holds each id once and each has a slot, so a larger `m_slots` means stale ones,
        // and equal sizes mean none. The ids are gathered first, because taking a slot out during
        // the walk would upset the iterator.
        QList<QString> gone;
        for (auto slot = m_slots.cbegin(); slot != m_slots.cend(); ++slot) {
            if (slot->pass != pass)
                gone.append(slot.key());
        }
        for (const QString &id : std::as_const(gone)) {
            const TurnSlot slot = m_slots.take(id);
            slot.holder->hide();
            slot.holder->deleteLater();
        }
    }
    // Once the cards are built and laid out, the composer sits at the bottom of the view whenever
    // the number of turns changed.
    m_followComposer = m_followComposer || order.size() != m_order.size();
    if (reordered) {
        AccessibleCollection::chainFocus(AccessibleCollection::layoutWidgets(m_turns));
        AccessibleCollection::changed(m_turnList);
    }
    m_order = std::move(order);
    m_holders = std::move(holders);
    // Started even if no turn changed; the pass makes no cards when nothing near the view lacks
    // one.
    m_buildCards->start();
}

QWidget *InspirationView::newHolder()
{
    auto *holder = new QWidget(m_turnList);
    holder->setObjectName(QStringLiteral("turnSlot"));
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    // Keeps room for the card that is still to come, so the scroll range is roughly right; with no
    // height, the slots would bunch together and far too many would count as near the view.
    holder->setMinimumHeight(guessedCardHeight);
    return holder;
}

QString InspirationView::turnName(const JSON &turn)
{
    // What the card's header reads, also before the card is built.
    if (turn.text(u"kind") == u"agent")
        return QStringLiteral("Agent · ") + Inspiration::statusLabel(turn.obj(u"run").text(u"status"));
    const JSON record = turn.obj(u"record");
    return InspirationRecordCard::title(record) + QStringLiteral(" · ") + Inspiration::statusLabel(record.text(u"status"));
}

void InspirationView::bindCard(TurnSlot &slot, bool busy)
{
    // A slot without a card passes through: `qobject_cast` of null gives null in both branches.
    if (auto *agentCard = qobject_cast<AgentTurnCard *>(slot.card))
        agentCard->setRun(slot.turn.obj(u"run"), busy);
    else if (auto *recordCard = qobject_cast<InspirationRecordCard *>(slot.card))
        recordCard->setRecord(slot.turn.obj(u"record"));
}

void InspirationView::dropCard(TurnSlot &slot)
{
    // Expects a card to be there. The guessed height comes back because the slot is empty again,
    // as `newHolder` leaves it.
    slot.card->hide();
    slot.card->deleteLater();
    slot.card = nullptr;
    slot.holder->setMinimumHeight(guessedCardHeight);
}

int InspirationView::builtCards() const
{
    return int(std::count_if(m_slots.cbegin(), m_slots.cend(), [](const TurnSlot &slot) { return slot.card; }));
}

bool InspirationView::buildingCards() const
{
    return m_buildCards->isActive();
}

void InspirationView::buildCardsNearView()
{
    // Nothing is lost by leaving here: `showEvent` starts the timer again.
    if (!isVisible())
        return;
    // Places are read from a laid-out column.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Scrolls first, so that the places below are measured with the view already at the composer
    // if it is being followed.
    followComposer();
    QWidget *viewport = m_scroll->viewport();
    const QRect view = viewport->rect();
    // Half a view is added above and below: with a height of 600, holders that touch the stretch
    // from -300 to 899 are due, so a short scroll meets finished cards.
    const QRect nearView = view.adjusted(0, -view.height() / 2, 0, view.height() / 2);
    auto placeOf = [viewport](QWidget *holder) { return QRect(holder->mapTo(viewport, QPoint(0, 0)), holder->size()); };
    // The first slot reaching into the view holds still while cards above it grow or shrink.
    QWidget *anchor = nullptr;
    int anchorTop = 0;
    QList<QString> due;
    for (const QString &id : std::as_const(m_order)) {
        const TurnSlot &slot = m_slots[id];
        const QRect place = placeOf(slot.holder);
        // The bottom edge decides, so a slot cut off by the upper edge of the view can be the
        // anchor; its top is then negative.
        if (!anchor && place.bottom() >= view.top()) {
            anchor = slot.holder;
            anchorTop = place.top();
        }
        if (!slot.card && place.intersects(nearView))
            due << id;
    }
    // The end of the chain of passes: a pass that goes further builds at least one card and starts
    // the timer once more.
    if (due.isEmpty())
        return;
    const bool isLocked = locked();
    for (const QString &id : std::as_const(due)) {
        TurnSlot &slot = m_slots[id];
        if (slot.turn.text(u"kind") == u"agent") {
            auto *agentCard = new AgentTurnCard(m_context.images(), slot.holder);
            connect(agentCard, &AgentTurnCard::action, this, [this, agentCard](const QString &word) {
                // The run is read from the card at the time of the press, so the action gets the
                // newest one bound, not the one the card was built with.
                m_state->agentAction(agentCard->run(), word, QString(), this, [] {});
            });
            connect(agentCard, &AgentTurnCard::preview, this, &InspirationView::preview);
            connect(agentCard, &AgentTurnCard::reuse, m_composer, &InspirationComposer::addReference);
            slot.card = agentCard;
        } else {
            auto *recordCard = new InspirationRecordCard(m_context.images(), slot.holder);
            connect(recordCard, &InspirationRecordCard::preview, this, &InspirationView::preview);
            connect(recordCard, &InspirationRecordCard::reuse, m_composer, &InspirationComposer::addReference);
            slot.card = recordCard;
        }
        bindCard(slot, isLocked);
        // The guess is taken back, or a card lower than it would sit in a holder too tall.
        slot.holder->setMinimumHeight(0);
        slot.holder->layout()->addWidget(slot.card);
        slot.card->show();
    }
    // Lay the column out now, so the view can be put back where the reader was.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (m_followComposer) {
        followComposer();
    } else if (anchor) {
        // An anchor whose top was at -40 and is now at 100, since cards above it grew by 140,
        // gives 140; adding that to the scroll value brings it back to -40.
        const int moved = placeOf(anchor).top() - anchorTop;
        if (moved != 0)
            m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->value() + moved);
    }
    // Cards smaller than guessed can bring further slots near the view.
    m_buildCards->start();
}

void InspirationView::followComposer()
{
    if (!m_followComposer)
        return;
    // `ensureWidgetVisible` moves the scroll bar, whose signal arrives within the call; the flag
    // marks it as the view's own doing, so `m_followComposer` stays as it is.
    m_adjusting = true;
    m_scroll->ensureWidgetVisible(m_composer, 0, 0);
    m_adjusting = false;
}

bool InspirationView::composerInView() const
{
    const QRect place(m_composer->mapTo(m_scroll->viewport(), QPoint(0, 0)), m_composer->size());
    // Looks at the lower edge alone. In a viewport 600 high the last row is 599, so a composer at
    // 480 with height 120 ends at 599 and counts; one pixel lower it does not.
    return place.bottom() <= m_scroll->viewport()->rect().bottom();
}

bool InspirationView::eventFilter(QObject *watched, QEvent *event)
{
    // A new size changes which slots are near the view and how texts wrap, so the places are
    // checked again. The event still goes on to the viewport.
    if (event->type() == QEvent::Resize && watched == m_scroll->viewport())
        m_buildCards->start();
    return QWidget::eventFilter(watched, event);
}

void InspirationView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Makes up for builds skipped while the view was hidden.
    m_buildCards->start();
    restartPolling();
}

// Hidden behind another area, the screen stops polling; showing it again polls at once.
void InspirationView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    restartPolling();
}

void InspirationView::workspaceChanged()
{
    const QString team = teamID();
    // If the signal comes with the same id, the composer keeps its text and references.
    if (team != m_lastTeam) {
        m_lastTeam = team;
        m_composer->resetForWorkspace();
    }
    render();
    restartPolling();
}

void InspirationView::openHistory()
{
    QPointer<InspirationView> self(this);
    m_presenter->present(
        QStringLiteral("history"),
        [self](QWidget *parent) -> SheetDialog * {
            // The sheet asks through the guarded pointer; once the view is gone, the callback
            // answers false instead of touching it.
            auto *sheet = new InspirationHistorySheet(self->m_state, [self] { return self && self->locked(); }, parent);
            self->m_history = sheet;
            return sheet;
        },
        {});
}

void InspirationView::preview(const PreviewMedia &media)
{
    MediaPreview::present(*m_presenter, media, m_context.images(), {});
}

// ---- polling

void InspirationView::restartPolling()
{
    const bool active = m_context.activity()->state() == AppActivity::State::active && isVisible();
    // Team, conversation and activity make up the key, as in t1|c7|true. Callers may call as often
    // as they like: with the same key the running sleep or poll goes on undisturbed, and a change
    // in one part starts a new loop.
    const QString key = teamID() + QStringLiteral("|") + m_state->conversationID() + QStringLiteral("|")
                        + (active ? QStringLiteral("true") : QStringLiteral("false"));
    if (key == m_pollingKey)
        return;
    m_pollingKey = key;
    // Retires a poll still waiting for its answer: it compares its number on return and then
    // leaves the timer alone.
    ++m_loop;
    m_timer->stop();
    // The retired poll will not clear this itself, as it returns early.
    m_polling = false;
    if (!active || teamID().isEmpty())
        return;
    // An open conversation is polled at once. Without one the sleep comes first, and `tick` then
    // decides whether there is work to poll for.
    if (!m_state->conversationID().isEmpty())
        pollNow();
    else
        m_timer->start(m_interval);
}

void InspirationView::tick()
{
    // An idle store is not polled; the timer is set again, since it fires once per start, and
    // later work is noticed on a following tick.
    if (m_state->active())
        pollNow();
    else
        m_timer->start(m_interval);
}

void InspirationView::pollNow()
{
    m_polling = true;
    runPoll(QPointer(this), QPointer(m_state), m_loop);
}

QCoro::Task<void> InspirationView::runPoll(QPointer<InspirationView> view, QPointer<InspirationStore> state, quint64 loop)
{
    try {
        if (state)
            co_await state->poll();
    } catch (...) {
        // poll() reports its own failures through the store.
    }
    // The next sleep starts only after the poll ended, and only for the loop that asked.
    if (!view || view->m_loop != loop)
        co_return;
    // Say loop 3 is polling when the conversation changes and `m_loop` becomes 4: the old poll
    // stops above. Going on, it would clear `m_polling` and restart the timer under the new loop.
    view->m_polling = false;
    view->m_timer->start(view->m_interval);
}

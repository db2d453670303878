/*
 * Lays out the signed-in window as a sidebar beside a stack of four areas and keeps it in step
 * with the store. Each area is a navigation stack made once and kept, so switching tabs changes
 * only which one is shown. For projects and profile, the store holds the path: going back asks the
 * store for a new path, and its change signal then updates the stack. The busy bar and the teams
 * sheet also mirror store flags, and a sheet closed by the user writes its flag back.
 */
#include "ui/shell/MainWindow.h"

#include "store/AppStore.h"
#include "ui/kit/page/PageContext.h"
#include "ui/kit/theme/Brand.h"
#include "ui/shell/AreaRoot.h"
#include "ui/shell/NavigationStackView.h"
#include "ui/shell/RouteView.h"
#include "ui/shell/Sidebar.h"
#include "ui/shell/TeamsSheet.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>

namespace {

constexpr int busyBarHeight = 3;

// Route pages are made on demand by the lambda, which holds the context by reference, so the
// context must outlive the stack.
NavigationStackView *makeStack(AppTab tab, PageContext &context, QWidget *parent)
{
    auto factory = [&context](const Route &route, QWidget *pageParent) -> QWidget * {
        return new RouteView(context, route, pageParent);
    };
    return new NavigationStackView(AreaRoot::make(tab, context, nullptr), factory, parent);
}

} // namespace

MainWindow::MainWindow(PageContext &context, QWidget *parent)
    : QWidget(parent), m_store(context.store()), m_splitter(new QSplitter(Qt::Horizontal, this)),
      m_sidebar(new Sidebar(context, m_splitter)), m_detail(new QStackedWidget(m_splitter)),
      m_busyBar(new QProgressBar(this))
{
    setObjectName(QStringLiteral("mainWindow"));

    m_sidebar->setMinimumWidth(sidebarMinimum);
    m_sidebar->setMaximumWidth(sidebarMaximum);
    m_detail->setObjectName(QStringLiteral("detail"));
    m_detail->setAutoFillBackground(true);
    m_splitter->setObjectName(QStringLiteral("mainSplitter"));
    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(m_detail);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // The user can drag the sidebar fully shut in spite of its minimum width; the detail side
    // cannot be closed.
    m_splitter->setCollapsible(0, true);
    m_splitter->setCollapsible(1, false);
    m_splitter->setHandleWidth(1);
    // The sizes act as proportions: the splitter shares out its real width when that differs from
    // 1280.
    m_splitter->setSizes({sidebarIdeal, 1280 - sidebarIdeal});

    AppStore *store = m_store;
    m_inspiration = makeStack(AppTab::inspiration, context, m_detail);
    m_projects = makeStack(AppTab::projects, context, m_detail);
    m_assets = makeStack(AppTab::assets, context, m_detail);
    m_profile = makeStack(AppTab::profile, context, m_detail);
    m_projects->setObjectName(QStringLiteral("projectsStack"));
    m_profile->setObjectName(QStringLiteral("profileStack"));
    for (QWidget *area : {static_cast<QWidget *>(m_inspiration), static_cast<QWidget *>(m_projects),
                          static_cast<QWidget *>(m_assets), static_cast<QWidget *>(m_profile)})
        m_detail->addWidget(area);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    m_busyBar->setObjectName(QStringLiteral("busyBar"));
    // An empty range makes Qt show a moving busy indicator instead of a percentage.
    m_busyBar->setRange(0, 0);
    m_busyBar->setTextVisible(false);
    m_busyBar->setFixedHeight(busyBarHeight);
    m_busyBar->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_busyBar->setProperty("kitBar", QStringLiteral("busy")); // drawn by the kit's style sheet

    // The stacks follow the store's paths; deleting pages waits for the store's step to end.
    m_projects->setPath(store->projectPath());
    // Signals report only later changes, so paths already in the store are applied once here. The
    // two calls at the end of the constructor do the same for the tab and the busy flags.
    m_profile->setPath(store->profilePath());
    connect(store, &AppStore::projectPathChanged, m_projects, [this] { m_projects->setPath(m_store->projectPath()); },
            Qt::QueuedConnection);
    connect(store, &AppStore::profilePathChanged, m_profile, [this] { m_profile->setPath(m_store->profilePath()); },
            Qt::QueuedConnection);
    connect(m_projects, &NavigationStackView::backRequested, store, &AppStore::setProjectPath);
    connect(m_profile, &NavigationStackView::backRequested, store, &AppStore::setProfilePath);

    connect(store, &AppStore::selectedTabChanged, this, &MainWindow::showArea);
    connect(store, &AppStore::busyChanged, this, &MainWindow::updateBusy);
    connect(store, &AppStore::bootstrappingChanged, this, &MainWindow::updateBusy);
    connect(store, &AppStore::showTeamsChanged, this, &MainWindow::syncTeamsSheet, Qt::QueuedConnection);
    showArea();
    updateBusy();
}

QWidget *MainWindow::area(AppTab tab) const
{
    switch (tab) {
    case AppTab::inspiration:
        return m_inspiration;
    case AppTab::projects:
        return m_projects;
    case AppTab::assets:
        return m_assets;
    case AppTab::profile:
        return m_profile;
    }
    return m_inspiration;
}

SheetDialog *MainWindow::teamsSheet() const
{
    return m_teamsSheet;
}

QWidget *MainWindow::currentArea() const
{
    return m_detail->currentWidget();
}

void MainWindow::showArea()
{
    m_detail->setCurrentWidget(area(m_store->selectedTab()));
}

void MainWindow::updateBusy()
{
    // It only signals; nothing is disabled by it.
    m_busyBar->setVisible(m_store->busy() || m_store->bootstrapping());
    // The bar is a sibling of the splitter and overlaps its top edge, so it has to be raised to
    // stay visible.
    m_busyBar->raise();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The bar is in no layout, so it takes no space from the content and must be stretched by
    // hand.
    m_busyBar->setGeometry(0, 0, width(), busyBarHeight);
}

bool MainWindow::focusNextPrevChild(bool next)
{
    // Tab follows the reading order: the shown area (its toolbar, then its content), then the
    // sidebar. Qt's own chain follows the order widgets were made in, and the sidebar's rows
    // come and go while a page's cards are still to be made.
    QWidget *focus = QApplication::focusWidget();
    QList<QWidget *> order;
    QList<QWidget *> sidebar;
    QWidget *top = window();
    // The focus chain is a ring, so the walk ends when it comes back to the window. Pages of areas
    // not shown drop out through isVisibleTo().
    for (QWidget *widget = top->nextInFocusChain(); widget && widget != top; widget = widget->nextInFocusChain()) {
        const bool takesTab = (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy()
                              && widget->isVisibleTo(top) && widget->isEnabled();
        // The focused widget is kept even if it does not take Tab itself, because the next step is
        // counted from its position.
        if (isAncestorOf(widget) && (takesTab || widget == focus))
            (m_sidebar->isAncestorOf(widget) ? sidebar : order).append(widget);
    }
    order += sidebar;
    const qsizetype at = order.indexOf(focus);
    // With the focus elsewhere, or nowhere else to go, Qt's own handling decides.
    if (at < 0 || order.size() < 2)
        return QWidget::focusNextPrevChild(next);
    // Going back adds size - 1 instead of subtracting 1, so the index never turns negative: from 0
    // among 5 widgets, (0 + 4) % 5 gives 4, the last one.
    const qsizetype to = (at + (next ? 1 : order.size() - 1)) % order.size();
    order.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void MainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A request made before this window existed (on the sign-in screen) opens the sheet now.
    QTimer::singleShot(0, this, &MainWindow::syncTeamsSheet);
}

// Brings the sheet in line with the store's flag. Repeated calls are harmless, since a sheet
// already open or already gone is left alone.
void MainWindow::syncTeamsSheet()
{
    if (!m_store->showTeams()) {
        if (m_teamsSheet) {
            SheetDialog *sheet = m_teamsSheet;
            // Cleared before closing, so the finished handler sees that this sheet is no longer
            // current and does not write to the store.
            m_teamsSheet = nullptr;
            sheet->close();
        }
        return;
    }
    // A request made while the window is hidden stays in the store, and showEvent() takes it up
    // again.
    if (m_teamsSheet || !isVisible())
        return;
    // Owned by this screen, so it closes with the session that showed it.
    auto *sheet = new TeamsSheet(m_store, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_teamsSheet != sheet)
            return;
        m_teamsSheet = nullptr;
        m_store->setShowTeams(false); // dismissed by its own buttons or otherwise
    });
    m_teamsSheet = sheet;
    sheet->open();
}

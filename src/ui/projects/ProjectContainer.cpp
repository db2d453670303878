/*
 * Shows one project as a tab picker above a single live page. A choice travels from the picker's
 * key through setTab() to showTab(), which discards the old page and puts in a new one from
 * buildPage(). The table in tabs() supplies both the picker's items and the screens tabFor()
 * accepts. The container's window title mirrors that of the current page.
 */
#include "ui/projects/ProjectContainer.h"

#include "store/AppStore.h"
#include "ui/kit/controls/EmptyState.h"
#include "ui/kit/page/PageContext.h"
#include "ui/projects/EpisodeListView.h"
#include "ui/projects/ProjectPlayerView.h"
#include "ui/projects/ProjectSetupView.h"
#include "ui/kit/controls/SegmentedPicker.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The order here is the order of the segments. A new entry also needs a case in buildPage(), or
// its tab falls through to the episode list.
const QList<std::pair<Screen, QString>> &tabs()
{
    static const QList<std::pair<Screen, QString>> list{
        {Screen::project, QStringLiteral("剧集")},
        {Screen::global, QStringLiteral("设定")},
        {Screen::materials, QStringLiteral("素材")},
        {Screen::player, QStringLiteral("播放")},
    };
    return list;
}

// Stands in for a tab whose page is not part of the client yet.
QWidget *placeholder(const QString &title, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new EmptyState(title, {}, QStringLiteral("folder"), page));
    return page;
}

} // namespace

ProjectContainer::ProjectContainer(PageContext &context, const Route &route, QWidget *parent)
    : QWidget(parent), m_context(context), m_store(context.store()), m_projectID(route.project),
      m_tab(tabFor(route.screen))
{
    setObjectName(QStringLiteral("projectContainer"));
    QList<SegmentedPicker::Item> items;
    for (const auto &[screen, label] : tabs())
        items.append({rawValue(screen), label});
    m_picker = new SegmentedPicker(items, rawValue(m_tab), this);
    m_picker->setObjectName(QStringLiteral("projectTabs"));
    m_picker->setAccessibleName(QStringLiteral("项目"));
    // The keys are the raw values of the screens, so they convert back; a key that names no screen
    // is ignored.
    connect(m_picker, &SegmentedPicker::chosen, this, [this](const QString &key) {
        if (const std::optional<Screen> screen = screenFromRawValue(key))
            setTab(*screen);
    });
    connect(m_store, &AppStore::busyChanged, this, [this] { m_picker->setEnabled(!m_store->busy()); });
    // The signal reports only changes, so the initial state is set by hand. Being busy locks just
    // the picker; setTab() still works when called from code.
    m_picker->setEnabled(!m_store->busy());

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(24, 8, 24, 4);
    bar->addStretch(1);
    bar->addWidget(m_picker);
    bar->addStretch(1);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addLayout(m_body, 1);
    showTab();
}

Screen ProjectContainer::tabFor(Screen screen)
{
    for (const auto &entry : tabs()) {
        if (entry.first == screen)
            return screen;
    }
    return Screen::project;
}

void ProjectContainer::setTab(Screen tab)
{
    tab = tabFor(tab);
    // Choosing the current tab keeps its page and whatever state it holds. If that page has been
    // destroyed, the guarded pointer is null and the tab is built again.
    if (tab == m_tab && m_page)
        return;
    m_tab = tab;
    // Keeps the picker in step when the change did not come from it, as with the episode list's
    // callback.
    m_picker->setSelection(rawValue(tab));
    showTab();
}

void ProjectContainer::showTab()
{
    if (m_page) {
        m_page->removeEventFilter(this);
        m_page->hide();
        // Deletion waits for the event loop because the page itself may have started the switch:
        // the episode list's callback runs setTab() from within that page. Until then the old page
        // is hidden and no longer watched.
        m_page->deleteLater();
    }
    m_page = buildPage(m_tab);
    m_page->installEventFilter(this); // its title is the container's
    m_body->addWidget(m_page);
    // The page may have set its title while being constructed, before the filter was installed, so
    // it is copied once here.
    setWindowTitle(m_page->windowTitle());
}

QWidget *ProjectContainer::buildPage(Screen tab)
{
    switch (tab) {
    case Screen::global:
        return new ProjectSetupView(m_context, Route(Screen::global, m_projectID), PageLifecycle::defaultInterval,
                                    this);
    case Screen::materials:
        // The material library belongs to the production area; without it, its title stands in.
        if (QWidget *library = m_context.factories().makeEmbedded(Route(Screen::materials, m_projectID), m_context, this))
            return library;
        return placeholder(QStringLiteral("项目素材"), this);
    case Screen::player:
        return new ProjectPlayerView(m_context, Route(Screen::player, m_projectID), this);
    // Handles Screen::project. The callback may capture the container because the page is its
    // child and is destroyed with it.
    default:
        return new EpisodeListView(m_context, Route(Screen::project, m_projectID),
                                   [this] { setTab(Screen::global); }, this);
    }
}

bool ProjectContainer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_page && event->type() == QEvent::WindowTitleChange)
        setWindowTitle(m_page->windowTitle());
    // The title change is only observed, so the event still goes on to the page.
    return QWidget::eventFilter(watched, event);
}

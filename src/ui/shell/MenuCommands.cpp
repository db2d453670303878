/*
 * Fills two menus on the given bar and turns each triggered action into a store write or a call to
 * a hook. The constructor builds every entry through add(), which also keeps the action in a list
 * that action() searches by object name. The commands and the token connection go through the
 * store pointer at the time they run, so the store has to be usable for as long as they can fire.
 */
#include "ui/shell/MenuCommands.h"

#include "store/AppStore.h"
#include "store/InspirationStore.h"
#include "ui/kit/media/PlatformWords.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

// The bar is the parent, so this object goes with it and its connections end then. The two
// addMenu() calls run in the initialiser list, which puts the file menu ahead of the navigation
// menu.
MenuCommands::MenuCommands(AppStore *store, QMenuBar *bar, Hooks hooks)
    : QObject(bar), m_store(store), m_hooks(std::move(hooks)), m_file(bar->addMenu(QStringLiteral("文件"))),
      m_navigation(bar->addMenu(QStringLiteral("导航")))
{
    m_file->setObjectName(QStringLiteral("fileMenu"));
    m_navigation->setObjectName(QStringLiteral("navigationMenu"));

    // In place of a command that would open a second main window.
    m_newCreation = add(m_file, QStringLiteral("newCreation"), QStringLiteral("新建创作"),
                        QKeySequence(Qt::CTRL | Qt::Key_N), [this] { newCreation(); });
    m_file->addSeparator();
    QAction *settings = add(m_file, QStringLiteral("preferences"), PlatformWords::preferencesCommand(),
                            QKeySequence(Qt::CTRL | Qt::Key_Comma), [this] {
                                // An unset hook makes the command do nothing; calling an empty
                                // std::function would throw.
                                if (m_hooks.openSettings)
                                    m_hooks.openSettings();
                            });
    // The explicit role lets macOS move the entry to the application menu without relying on Qt
    // recognising the title.
    settings->setMenuRole(QAction::PreferencesRole);
    m_file->addSeparator();
    QAction *quit = add(m_file, QStringLiteral("quit"), QStringLiteral("退出"), QKeySequence(Qt::CTRL | Qt::Key_Q),
                        [this] {
                            if (m_hooks.quit)
                                m_hooks.quit();
                        });
    quit->setMenuRole(QAction::QuitRole);

    // Returns a callable without arguments that holds its own copy of the tab, so
    // select(AppTab::assets) writes assets whenever it is triggered later.
    const auto select = [this](AppTab tab) { return [this, tab] { m_store->setSelectedTab(tab); }; };
    add(m_navigation, QStringLiteral("showInspiration"), QStringLiteral("灵感创作"), QKeySequence(Qt::CTRL | Qt::Key_1),
        select(AppTab::inspiration));
    add(m_navigation, QStringLiteral("showProjects"), QStringLiteral("短剧创作"), QKeySequence(Qt::CTRL | Qt::Key_2),
        select(AppTab::projects));
    add(m_navigation, QStringLiteral("showAssets"), QStringLiteral("资产中心"), QKeySequence(Qt::CTRL | Qt::Key_3),
        select(AppTab::assets));
    add(m_navigation, QStringLiteral("showProfile"), QStringLiteral("个人设置"), QKeySequence(Qt::CTRL | Qt::Key_4),
        select(AppTab::profile));
    m_navigation->addSeparator();
    // The tick only counts up, from 4 to 5 for example, so each refresh writes a value different
    // from the current one.
    add(m_navigation, QStringLiteral("refresh"), QStringLiteral("刷新"), QKeySequence(Qt::CTRL | Qt::Key_R),
        [this] { m_store->setRefreshTick(m_store->refreshTick() + 1); });
    add(m_navigation, QStringLiteral("switchTeam"), QStringLiteral("切换工作空间…"), QKeySequence(Qt::CTRL | Qt::Key_K),
        [this] { m_store->setShowTeams(true); });
    m_navigation->addSeparator();
    add(m_navigation, QStringLiteral("openDownloads"), QStringLiteral("打开下载文件夹"), QKeySequence(), [this] {
        if (m_hooks.revealDownloads)
            m_hooks.revealDownloads();
    });

    // Run once by hand below, because the signal reports only later changes and a token may
    // already be present. It needs m_newCreation, so it comes after the menu entries.
    const auto followToken = [this] { m_newCreation->setEnabled(!m_store->token().isEmpty()); };
    connect(store, &AppStore::tokenChanged, this, followToken);
    followToken();
}

QAction *MenuCommands::add(QMenu *menu, const QString &name, const QString &title, const QKeySequence &shortcut,
                           std::function<void()> run)
{
    QAction *action = menu->addAction(title);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, std::move(run));
    m_actions.append(action);
    return action;
}

QAction *MenuCommands::action(const QString &name) const
{
    // Exact, case-sensitive match; an unknown name gives nullptr.
    for (QAction *action : m_actions) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

void MenuCommands::newCreation()
{
    // The same condition that disables the action, repeated so that nothing happens without a
    // token however this is reached.
    if (m_store->token().isEmpty())
        return;
    // The area first; the store ignores open() while it is busy or loading, and then only the
    // area changes.
    m_store->setSelectedTab(AppTab::inspiration);
    // Leaving the open conversation makes the inspiration screen start a new one.
    m_store->inspiration()->open(QString());
}

#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class AppStore;
class QAction;
class QMenu;
class QMenuBar;

// The application's menu commands: "新建创作" in the file menu (enabled only while signed in),
// the settings command, and the "导航" menu that selects areas, refreshes, opens the workspace
// chooser and opens the downloads folder. Every command acts on the store only; none sends a
// request itself. Ctrl shortcuts read as Command on macOS.
class MenuCommands final : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> openSettings;
        std::function<void()> revealDownloads; // the product folder in the file manager
        std::function<void()> quit;
    };

    MenuCommands(AppStore *store, QMenuBar *bar, Hooks hooks);

    QMenu *fileMenu() const { return m_file; }
    QMenu *navigationMenu() const { return m_navigation; }
    // The action with this object name ("newCreation", "showInspiration", "refresh", …).
    QAction *action(const QString &name) const;
    QList<QAction *> actions() const { return m_actions; }

private:
    QAction *add(QMenu *menu, const QString &name, const QString &title, const QKeySequence &shortcut,
                 std::function<void()> run);
    void newCreation();

    AppStore *m_store;
    Hooks m_hooks;
    QMenu *m_file;
    QMenu *m_navigation;
    QAction *m_newCreation = nullptr;
    QList<QAction *> m_actions;
};

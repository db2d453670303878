/*
 * Puts a SettingsView into a window fixed to the view's scaled size.
 */
#include "ui/shell/settings/SettingsWindow.h"

#include "ui/shell/settings/SettingsView.h"


SettingsWindow::SettingsWindow(AppStore *store, AppearancePreference *appearance,
                               std::function<void()> revealDownloads, QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(QStringLiteral("设置"));
    setCentralWidget(new SettingsView(store, appearance, std::move(revealDownloads), this));
    setFixedSize(SettingsView::shownSize());
}

void SettingsWindow::present()
{
    // For a window already open show() changes nothing; raise() and activateWindow() bring it
    // forward.
    show();
    raise();
    activateWindow();
}

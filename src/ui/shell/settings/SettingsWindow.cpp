#include "ui/shell/settings/SettingsWindow.h"

#include "ui/shell/settings/SettingsView.h"

#include <QVBoxLayout>

SettingsWindow::SettingsWindow(AppStore *store, AppearancePreference *appearance,
                               std::function<void()> revealDownloads, QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(QStringLiteral("设置"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SettingsView(store, appearance, std::move(revealDownloads), this));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void SettingsWindow::present()
{
    show();
    raise();
    activateWindow();
}

#include "ui/shell/settings/SettingsView.h"

#include "ui/kit/theme/Icons.h"
#include "ui/kit/media/MediaSaver.h"
#include "ui/shell/settings/ConnectionSettings.h"
#include "ui/shell/settings/GeneralSettings.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A tab's page: its form with the usual margins, centred in the window's fixed height so a
// short form does not leave the lower half empty.
QWidget *padded(QWidget *content, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->addStretch(1);
    layout->addWidget(content);
    layout->addStretch(1);
    return page;
}

} // namespace

SettingsView::SettingsView(AppStore *store, AppearancePreference *appearance, QWidget *parent)
    : SettingsView(store, appearance, [] { MediaSaver::reveal(); }, parent)
{
}

SettingsView::SettingsView(AppStore *store, AppearancePreference *appearance, std::function<void()> revealDownloads,
                           QWidget *parent)
    : QWidget(parent), m_tabs(new QTabWidget(this)),
      m_general(new GeneralSettings(appearance, std::move(revealDownloads))),
      m_connection(new ConnectionSettings(store, true))
{
    setObjectName(QStringLiteral("settingsView"));
    setFixedSize(fixedSize);
    m_tabs->setObjectName(QStringLiteral("settingsTabs"));
    // Not in document mode: there the tab bar spans the whole width and cannot be centred.
    m_tabs->setProperty("kitTabs", QStringLiteral("centred"));
    // A neutral grey reads on either appearance, so the symbols need no restyling on a switch.
    const QColor tint(0x8A, 0x8A, 0x86);
    m_tabs->addTab(padded(m_general, m_tabs), Icons::symbol(QStringLiteral("gearshape"), tint, 16),
                   QStringLiteral("通用"));
    m_tabs->addTab(padded(m_connection, m_tabs), Icons::symbol(QStringLiteral("network"), tint, 16),
                   QStringLiteral("连接"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
}

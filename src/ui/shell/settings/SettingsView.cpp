#include "ui/shell/settings/SettingsView.h"

#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/SymbolBinding.h"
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

QSize SettingsView::shownSize()
{
    return {Fonts::scaled(fixedSize.width()), Fonts::scaled(fixedSize.height())};
}

SettingsView::SettingsView(AppStore *store, AppearancePreference *appearance, std::function<void()> revealDownloads,
                           QWidget *parent)
    : QWidget(parent), m_tabs(new QTabWidget(this)),
      m_general(new GeneralSettings(appearance, std::move(revealDownloads))),
      m_connection(new ConnectionSettings(store, true))
{
    setObjectName(QStringLiteral("settingsView"));
    setFixedSize(shownSize());
    m_tabs->setObjectName(QStringLiteral("settingsTabs"));
    // Not in document mode: there the tab bar spans the whole width and cannot be centred.
    m_tabs->setProperty("kitTabs", QStringLiteral("centred"));
    // The symbols take the tabs' text colour.
    QWidget *general = padded(m_general, m_tabs);
    QWidget *connection = padded(m_connection, m_tabs);
    m_tabs->addTab(general, QStringLiteral("通用"));
    m_tabs->addTab(connection, QStringLiteral("连接"));
    SymbolBinding::bind(m_tabs, general, {QStringLiteral("gearshape"), Brand::soft, 16});
    SymbolBinding::bind(m_tabs, connection, {QStringLiteral("network"), Brand::soft, 16});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
}

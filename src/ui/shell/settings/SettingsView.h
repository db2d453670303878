#pragma once

#include <QWidget>

#include <functional>

class AppStore;
class AppearancePreference;
class ConnectionSettings;
class GeneralSettings;
class QTabWidget;

// The content of the settings window, of fixed size 520×340: the tabs "通用" (appearance,
// download location, version) and "连接" (the connection settings, embedded).
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize fixedSize{520, 340};
    // The fixed size at the desktop's text size: larger text gets a window as much larger.
    static QSize shownSize();

    // `revealDownloads` opens the product folder; by default the file manager shows it.
    SettingsView(AppStore *store, AppearancePreference *appearance, QWidget *parent = nullptr);
    SettingsView(AppStore *store, AppearancePreference *appearance, std::function<void()> revealDownloads,
                 QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }
    GeneralSettings *general() const { return m_general; }
    ConnectionSettings *connection() const { return m_connection; }

private:
    QTabWidget *m_tabs;
    GeneralSettings *m_general;
    ConnectionSettings *m_connection;
};

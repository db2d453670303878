#pragma once

#include "store/AppStore.h"
#include "ui/kit/page/PageFactories.h"

#include <QObject>
#include <QPointer>
#include <QSize>

#include <chrono>
#include <memory>

class AppActivity;
class AppearancePreference;
class MenuCommands;
class PageContext;
class QMainWindow;
class RemoteImageLoader;
class RootView;
class SettingsWindow;
class Theme;

// The composition root: the one application store of the process, the main window "Miravel"
// with the root view and the menu commands, the one settings window, and the appearance
// preference applied at start and on every change. Nothing heavy (web pages, media) is built
// here; those modules load when a screen first needs them.
class MiravelApp final : public QObject {
    Q_OBJECT
public:
    static constexpr QSize minimumContentSize{980, 640};
    static constexpr QSize defaultWindowSize{1280, 820};

    struct Options {
        std::chrono::milliseconds noticeDuration{2500};
        std::function<void()> revealDownloads; // default: the product folder
        PageFactories pages;                    // every area's pages; none: titled placeholders
    };

    explicit MiravelApp(AppStore::Dependencies dependencies, QObject *parent = nullptr);
    MiravelApp(AppStore::Dependencies dependencies, Options options, QObject *parent = nullptr);
    ~MiravelApp() override;

    // Shows the main window at once with the brand and a progress line, reads the session
    // token, then builds the store and the window's content. Returns at once; shown() follows
    // when the sign-in screen or the main window is in place.
    void start();

    AppStore *store() const { return m_store.get(); }
    QMainWindow *mainWindow() const { return m_window.get(); }
    RootView *rootView() const;
    // What every page is handed; exists once the window is built.
    PageContext *pageContext() const { return m_context.get(); }
    AppActivity *activity() const { return m_activity; }
    MenuCommands *commands() const { return m_commands; }
    AppearancePreference *appearance() const { return m_appearance; }
    Theme *theme() const { return m_theme; }
    // The settings window, created on first use and kept.
    SettingsWindow *settingsWindow();
    void openSettings();

signals:
    // The main window is on screen with its content.
    void shown();

private:
    QCoro::Task<void> launch();
    void applyAppearance();
    void build();

    AppStore::Dependencies m_dependencies;
    Options m_options;
    std::unique_ptr<AppStore> m_store;
    std::unique_ptr<PageContext> m_context;
    std::unique_ptr<QMainWindow> m_window;
    std::unique_ptr<SettingsWindow> m_settings;
    QPointer<RootView> m_root;
    MenuCommands *m_commands = nullptr;
    AppearancePreference *m_appearance = nullptr;
    Theme *m_theme = nullptr;
    RemoteImageLoader *m_images = nullptr; // one shared loader for every remote picture
    AppActivity *m_activity = nullptr;
};

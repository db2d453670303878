#pragma once

#include <QMainWindow>

#include <functional>

class AppStore;
class AppearancePreference;

// The one settings window of the application around SettingsView, sized by it. A main window,
// so assistive technology announces it as a window named by its title.
class SettingsWindow final : public QMainWindow {
    Q_OBJECT
public:
    // `revealDownloads` opens the product folder (the settings' download row).
    SettingsWindow(AppStore *store, AppearancePreference *appearance, std::function<void()> revealDownloads,
                   QWidget *parent = nullptr);

    // Shows the window, or brings it to the front when it is open.
    void present();
};

#pragma once

#include <QWidget>

#include <functional>

class AppStore;
class AppearancePreference;

// The one settings window of the application: a plain window around SettingsView, sized by it.
class SettingsWindow final : public QWidget {
    Q_OBJECT
public:
    // `revealDownloads` opens the product folder (the settings' download row).
    SettingsWindow(AppStore *store, AppearancePreference *appearance, std::function<void()> revealDownloads,
                   QWidget *parent = nullptr);

    // Shows the window, or brings it to the front when it is open.
    void present();
};

#pragma once

#include "ui/kit/theme/Appearance.h"

#include <QWidget>

#include <functional>

class AppearancePreference;
class QAbstractButton;
class QLabel;
class QPushButton;
class SegmentedPicker;

// The general tab of the settings window: the appearance (one segment per Appearance; none is
// checked while the stored value is none of them), the download location with a button that
// opens it, and the application's version.
class GeneralSettings final : public QWidget {
    Q_OBJECT
public:
    // `revealDownloads` opens the product folder in the file manager.
    GeneralSettings(AppearancePreference *appearance, std::function<void()> revealDownloads,
                    QWidget *parent = nullptr);

    QAbstractButton *segment(Appearance appearance) const;
    QPushButton *revealButton() const { return m_reveal; }
    QLabel *versionLabel() const { return m_version; }

    // The application's version; "—" when it has none.
    static QString versionText();

private:
    QWidget *buildSegments();
    void showAppearance();

    AppearancePreference *m_appearance;
    std::function<void()> m_revealDownloads;
    SegmentedPicker *m_picker = nullptr;
    QPushButton *m_reveal = nullptr;
    QLabel *m_version = nullptr;
};

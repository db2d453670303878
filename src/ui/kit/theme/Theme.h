#pragma once

#include "ui/kit/theme/Appearance.h"

#include <QObject>
#include <QPalette>

#include <memory>

class ColorSchemeDetector;

// Applies an Appearance to the running application: the Fusion style, the palette built from
// Brand and the style sheet of the control set. "system" follows the detector and, while the
// desktop states no preference, the platform palette captured before we replaced it. One
// instance, owned by the composition root.
class Theme final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ isDark NOTIFY changed)
public:
    // The corner radius of pop-up menus, as the style sheet draws them.
    static constexpr int menuRadius = 8;

    explicit Theme(std::unique_ptr<ColorSchemeDetector> detector, QObject *parent = nullptr);
    ~Theme() override;

    void apply(Appearance appearance);
    Appearance appearance() const { return m_appearance; }
    // The effective mode after the last apply.
    bool isDark() const { return m_dark; }

signals:
    // The effective mode changed and the application has been restyled.
    void changed(bool dark);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool effectiveDark() const;
    void restyle(bool force);

    std::unique_ptr<ColorSchemeDetector> m_detector;
    QPalette m_platformPalette;
    Appearance m_appearance = Appearance::system;
    bool m_dark = false;
    bool m_applied = false;
};

#pragma once

#include "ui/kit/theme/ColorSchemeDetector.h"

#include <QDBusVariant>

// Reads the freedesktop portal setting "org.freedesktop.appearance" "color-scheme" over the
// session bus without blocking, and follows its change notifications. Without a portal it
// states no preference.
class PortalColorSchemeDetector final : public ColorSchemeDetector {
    Q_OBJECT
public:
    explicit PortalColorSchemeDetector(QObject *parent = nullptr);

    std::optional<bool> prefersDark() const override { return m_prefersDark; }

    // The portal's value: 1 prefers dark, 2 prefers light, anything else no preference.
    static std::optional<bool> fromPortalValue(const QVariant &value);

private slots:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void update(std::optional<bool> prefersDark);

    std::optional<bool> m_prefersDark;
};

#pragma once

#include "ui/kit/theme/Appearance.h"

#include <QObject>
#include <QString>

class QSettings;

// The preference "appearance" with change notification: the settings screen writes it through
// here, the application applies every change at once. Absent reads as "system"; a stored text
// that is none of the raw values is kept as it is and counts as system.
class AppearancePreference final : public QObject {
    Q_OBJECT
public:
    explicit AppearancePreference(QSettings *settings, QObject *parent = nullptr);

    static QString key() { return QStringLiteral("appearance"); }

    QString raw() const;
    Appearance appearance() const;
    // Writes the preference; changed() follows only a different value.
    void setRaw(const QString &raw);

signals:
    void changed(Appearance appearance);

private:
    QSettings *m_settings;
};

/*
 * Keeps one settings key as raw text, converting it to an Appearance on reading and announcing a
 * write through changed().
 */
#include "ui/shell/settings/AppearancePreference.h"

#include <QSettings>

AppearancePreference::AppearancePreference(QSettings *settings, QObject *parent)
    : QObject(parent), m_settings(settings)
{
}

QString AppearancePreference::raw() const
{
    return m_settings->value(key(), Appearances::rawValue(Appearance::system)).toString();
}

Appearance AppearancePreference::appearance() const
{
    return Appearances::fromRawValue(raw()).value_or(Appearance::system);
}

void AppearancePreference::setRaw(const QString &raw)
{
    // While the key is absent, even the default text is written and announced.
    if (m_settings->contains(key()) && this->raw() == raw)
        return;
    m_settings->setValue(key(), raw);
    emit changed(appearance());
}

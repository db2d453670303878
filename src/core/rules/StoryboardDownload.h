#pragma once

#include <QHashFunctions>
#include <QString>

#include <utility>

// One finished storyboard video to save. The key is remembered in the preferences to know
// which videos were saved already, so its form ("episode:storyboard:version") must not change.
class StoryboardDownload final {
public:
    explicit StoryboardDownload(QString key, QString name, QString url)
        : m_key(std::move(key)), m_name(std::move(name)), m_url(std::move(url))
    {
    }

    const QString &key() const { return m_key; }
    const QString &name() const { return m_name; }
    const QString &url() const { return m_url; }

    friend bool operator==(const StoryboardDownload &, const StoryboardDownload &) = default;
    friend size_t qHash(const StoryboardDownload &value, size_t seed = 0) noexcept
    {
        return qHashMulti(seed, value.m_key, value.m_name, value.m_url);
    }

private:
    QString m_key;
    QString m_name;
    QString m_url;
};

#pragma once

#include "core/rules/StoryboardDownload.h"

#include <QList>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// Saves the finished storyboard videos of one episode into the downloads folder, one after
// another, and counts how many of a list are saved and how many failed. The keys of saved
// videos are remembered in the preference "storyboard_downloads" (the newest 2000, shared by all
// episodes), so a later run only fetches what is missing.
//
// Held by shared pointer: a run keeps its saver alive, so it finishes and records its keys even
// when the page that started it has gone.
class StoryboardSaver final : public QObject, public std::enable_shared_from_this<StoryboardSaver> {
    Q_OBJECT
    Q_PROPERTY(int total READ total NOTIFY changed)
    Q_PROPERTY(int completed READ completed NOTIFY changed)
    Q_PROPERTY(int failed READ failed NOTIFY changed)
    Q_PROPERTY(bool active READ active NOTIFY changed)
public:
    // Writes one video; MediaSaver::save in the application.
    using SaveFunction = std::function<QCoro::Task<QUrl>(QString url, bool isVideo, std::optional<QString> fileName,
                                                         std::optional<QString> folder)>;

    static constexpr int savedKeysLimit = 2000;
    static QString preferenceKey() { return QStringLiteral("storyboard_downloads"); }

    // `settings` holds the saved keys and must outlive every run. No `save`: MediaSaver::save.
    static std::shared_ptr<StoryboardSaver> create(QSettings *settings, SaveFunction save = {});

    int total() const { return m_total; }
    int completed() const { return m_completed; }
    int failed() const { return m_failed; }
    bool active() const { return m_active; }

    // Counts the list against the saved keys; nothing while a run is active.
    void summarize(const QList<StoryboardDownload> &downloads);
    // One run over the list into the folder; returns at once while another run is active.
    // Never throws.
    QCoro::Task<void> save(QList<StoryboardDownload> downloads, QString folder);
    // Starts a run that finishes on its own.
    void start(QList<StoryboardDownload> downloads, QString folder);

    // The remembered keys, oldest first.
    QStringList savedKeys() const;

signals:
    void changed();

private:
    StoryboardSaver(QSettings *settings, SaveFunction save);
    static QCoro::Task<void> run(std::shared_ptr<StoryboardSaver> self, QList<StoryboardDownload> downloads,
                                 QString folder);
    int countSaved(const QList<StoryboardDownload> &downloads) const;
    void markSaved(const QString &key);
    void set(int total, int completed, int failed, bool active);

    QSettings *m_settings;
    SaveFunction m_save;
    int m_total = 0;
    int m_completed = 0;
    int m_failed = 0;
    bool m_active = false;
};

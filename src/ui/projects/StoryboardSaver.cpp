/*
 * Downloads videos one at a time and records each success in the settings, so recorded ones are
 * skipped later. Both save and start go through run, which raises m_active, works through the list
 * and lowers it at the end. Progress passes through set, which emits changed only when a value
 * differs. The run takes a shared pointer to the saver, so the saver must be owned by one, which
 * create ensures.
 */
#include "ui/projects/StoryboardSaver.h"

#include "core/InputError.h"
#include "ui/kit/media/MediaSaver.h"

#include <QSet>

std::shared_ptr<StoryboardSaver> StoryboardSaver::create(QSettings *settings, SaveFunction save)
{
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<StoryboardSaver>(new StoryboardSaver(settings, std::move(save)));
}

StoryboardSaver::StoryboardSaver(QSettings *settings, SaveFunction save)
    : m_settings(settings), m_save(save ? std::move(save) : SaveFunction(&MediaSaver::save))
{
}

QStringList StoryboardSaver::savedKeys() const
{
    // Anything but a list of texts reads as nothing saved.
    const QVariant value = m_settings->value(preferenceKey());
    return value.canConvert<QStringList>() ? value.toStringList() : QStringList();
}

int StoryboardSaver::countSaved(const QList<StoryboardDownload> &downloads) const
{
    const QStringList keys = savedKeys();
    const QSet<QString> saved(keys.cbegin(), keys.cend());
    int count = 0;
    for (const StoryboardDownload &download : downloads) {
        if (saved.contains(download.key()))
            ++count;
    }
    return count;
}

void StoryboardSaver::markSaved(const QString &key)
{
    // Read afresh, so keys stored through another saver are kept. The new key goes last and the
    // cut takes from the front: of 2001 keys, mid(1) drops the oldest and leaves 2000.
    QStringList keys = savedKeys();
    keys.append(key);
    if (keys.size() > savedKeysLimit)
        keys = keys.mid(keys.size() - savedKeysLimit);
    m_settings->setValue(preferenceKey(), keys);
}

void StoryboardSaver::set(int total, int completed, int failed, bool active)
{
    if (total == m_total && completed == m_completed && failed == m_failed && active == m_active)
        return;
    m_total = total;
    m_completed = completed;
    m_failed = failed;
    m_active = active;
    emit changed();
}

void StoryboardSaver::summarize(const QList<StoryboardDownload> &downloads)
{
    // An active run keeps the counts itself. Otherwise the last run's failed count is carried
    // over, and the next run resets it to 0.
    if (m_active)
        return;
    set(int(downloads.size()), countSaved(downloads), m_failed, false);
}

QCoro::Task<void> StoryboardSaver::save(QList<StoryboardDownload> downloads, QString folder)
{
    co_await run(shared_from_this(), std::move(downloads), std::move(folder));
}

void StoryboardSaver::start(QList<StoryboardDownload> downloads, QString folder)
{
    // The run holds the saver; it catches everything itself.
    run(shared_from_this(), std::move(downloads), std::move(folder));
}

QCoro::Task<void> StoryboardSaver::run(std::shared_ptr<StoryboardSaver> self, QList<StoryboardDownload> downloads,
                                       QString folder)
{
    // Nothing is awaited between this check and raising m_active, so two runs started on one
    // thread cannot both get through.
    if (self->m_active)
        co_return;
    // Videos saved earlier count as completed from the start: with 4 of 10 already saved, progress
    // begins at 4 of 10.
    self->set(int(downloads.size()), self->countSaved(downloads), 0, true);
    for (const StoryboardDownload &download : std::as_const(downloads)) {
        // Read again for every entry: another page may have saved it meanwhile.
        if (self->savedKeys().contains(download.key()))
            continue;
        bool stop = false;
        try {
            co_await self->m_save(download.url(), true, download.name(), folder);
            // Recorded only after the save has succeeded, so a failed video has no key stored here
            // and a later run tries it again.
            self->markSaved(download.key());
            self->set(self->m_total, self->m_completed + 1, self->m_failed, true);
        } catch (const InputError &error) {
            // Without permission to write, every further file would fail the same way.
            stop = error.message().contains(QStringLiteral("权限"));
            self->set(self->m_total, self->m_completed, self->m_failed + 1, true);
        } catch (...) {
            self->set(self->m_total, self->m_completed, self->m_failed + 1, true);
        }
        // Videos after the break are neither tried nor counted as failed, so completed plus failed
        // can end below the total.
        if (stop)
            break;
    }
    self->set(self->m_total, self->m_completed, self->m_failed, false);
}

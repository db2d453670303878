#pragma once

#include "core/JSON.h"
#include "store/Route.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class AppStore;
class EmptyState;
class QVBoxLayout;
class StoryboardVersionRow;

// The version history of a storyboard: one row per version in the service's order, kept by id
// across reloads, or a placeholder while there is none.
class StoryboardVersions final : public QWidget {
    Q_OBJECT
public:
    StoryboardVersions(AppStore *store, QWidget *parent = nullptr);

    void display(const JSON &data);
    StoryboardVersionRow *row(const QString &id) const { return m_rows.value(id); }

signals:
    void play(const QString &videoURL);
    void makeMain(const QString &versionID);

private:
    QPointer<AppStore> m_store;
    QVBoxLayout *m_layout;
    EmptyState *m_empty;
    QHash<QString, StoryboardVersionRow *> m_rows;
};

/*
 * Brings a column of row widgets in line with the page's versions without rebuilding it. Each
 * display() walks the versions in order, reuses or creates the row for an id and moves it if its
 * place differs, then drops the rows whose id is gone. The focus chain and the accessibility
 * notice come last, once the rows are final. The placeholder keeps layout index 0 even when
 * hidden, so rows count from 1.
 */
#include "ui/production/StoryboardVersions.h"

#include "store/AppStore.h"
#include "ui/kit/controls/AccessibleCollection.h"
#include "ui/kit/controls/EmptyState.h"
#include "ui/production/StoryboardVersionRow.h"

#include <QBoxLayout>
#include <QSet>

StoryboardVersions::StoryboardVersions(AppStore *store, QWidget *parent)
    : QWidget(parent), m_store(store), m_layout(new QVBoxLayout(this)),
      m_empty(new EmptyState(QStringLiteral("还没有版本记录"), QStringLiteral("生成的视频会保存在这里。"),
                             QStringLiteral("film.stack"), this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);
    m_empty->setObjectName(QStringLiteral("versionsEmpty"));
    setObjectName(QStringLiteral("storyboardVersions"));
    setAccessibleName(QStringLiteral("版本记录")); // as its tab reads
    m_layout->addWidget(m_empty);
    AccessibleCollection::installOnLayout(m_layout, 1); // the rows come after the placeholder
}

void StoryboardVersions::display(const JSON &data)
{
    const QList<JSON> versions = data.rows(u"versions");
    // The store is held weakly; once it is gone the rows are shown as not busy.
    const bool busy = m_store && m_store->busy();
    m_empty->setVisible(versions.isEmpty());
    // Rows stay by id, so a poll keeps the row that has the keyboard focus or an open menu.
    QSet<QString> present;
    for (qsizetype position = 0; position < versions.size(); ++position) {
        const JSON &version = versions[position];
        const QString id = version.id();
        // One id has one row, so a repeat would drag that row to a second place. The first
        // occurrence wins: ids a, a, b put b at index 2.
        if (present.contains(id))
            continue;
        present.insert(id);
        StoryboardVersionRow *row = m_rows.value(id);
        if (!row) {
            row = new StoryboardVersionRow(this);
            connect(row, &StoryboardVersionRow::play, this, &StoryboardVersions::play);
            connect(row, &StoryboardVersionRow::makeMain, this, &StoryboardVersions::makeMain);
            m_rows.insert(id, row);
        }
        row->display(data, version, position, versions.size(), busy);
        const int index = m_layout->indexOf(row);
        const int wanted = int(present.size()); // after the placeholder
        // Earlier rows are already in place, so few need to move. If c arrives ahead of a and b,
        // it goes in at 1, which shifts a to 2 and b to 3, where they are wanted. A new row has
        // index -1 and so is always inserted.
        if (index != wanted) {
            m_layout->removeWidget(row);
            m_layout->insertWidget(wanted, row);
        }
    }
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        m_layout->removeWidget(it.value());
        // Deletion waits for the event loop, so a row dropped while one of its own signals is
        // being handled is not destroyed under that call.
        it.value()->deleteLater();
        it = m_rows.erase(it);
    }
    AccessibleCollection::chainFocus(AccessibleCollection::layoutWidgets(m_layout, 1));
    AccessibleCollection::changed(this);
}

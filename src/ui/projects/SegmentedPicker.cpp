#include "ui/projects/SegmentedPicker.h"

#include "ui/kit/controls/AccessiblePress.h"

#include <QHBoxLayout>
#include <QPushButton>

SegmentedPicker::SegmentedPicker(QList<Item> items, QString selection, QWidget *parent)
    : QWidget(parent), m_items(std::move(items)), m_selection(std::move(selection))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Palette roles, so the picker follows a switch of appearance by itself.
    // The segments' look (a joined capsule) comes from the kit's style sheet.
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const QString key = m_items[i].first;
        auto *segment = new QPushButton(m_items[i].second, this);
        segment->setObjectName(QStringLiteral("segment_") + key);
        segment->setCheckable(true);
        AccessiblePress::install(segment);
        segment->setAutoDefault(false);
        segment->setCursor(Qt::PointingHandCursor);
        // Joined capsule: only the outer ends are rounded.
        segment->setProperty("segment", i == 0 ? "first" : i == m_items.size() - 1 ? "last" : "middle");
        connect(segment, &QPushButton::clicked, this, [this, key] {
            const bool changed = key != m_selection;
            m_selection = key;
            showSelection(); // a click never unchecks
            if (changed)
                emit chosen(key);
        });
        row->addWidget(segment);
        m_segments.append(segment);
    }
    showSelection();
}

void SegmentedPicker::setSelection(const QString &selection)
{
    m_selection = selection;
    showSelection();
}

QAbstractButton *SegmentedPicker::segment(const QString &key) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].first == key)
            return m_segments[i];
    }
    return nullptr;
}

void SegmentedPicker::showSelection()
{
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_segments[i]->setChecked(m_items[i].first == m_selection);
}

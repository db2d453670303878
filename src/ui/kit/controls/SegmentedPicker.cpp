#include "ui/kit/controls/SegmentedPicker.h"

#include "ui/kit/controls/AccessiblePress.h"
#include "ui/kit/theme/Fonts.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {

// The capsule's height: its ends are half circles of the style sheet's radius.
constexpr int segmentHeight = 30;

} // namespace

SegmentedPicker::SegmentedPicker(QList<Item> items, QString selection, QWidget *parent)
    : QWidget(parent), m_items(std::move(items)), m_selection(std::move(selection))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Font and height are the picker's own, so it reads the same on every page that holds one;
    // the segments' look (a joined capsule) comes from the kit's style sheet.
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const QString key = m_items[i].first;
        auto *segment = new QPushButton(m_items[i].second, this);
        segment->setObjectName(QStringLiteral("segment_") + key);
        segment->setCheckable(true);
        AccessiblePress::install(segment);
        segment->setAutoDefault(false);
        segment->setCursor(Qt::PointingHandCursor);
        segment->setFont(Fonts::callout());
        segment->setFixedHeight(Fonts::scaled(segmentHeight)); // grows with the text, as the capsule's ends do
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
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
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
    // A selection that names no segment checks none.
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_segments[i]->setChecked(m_items[i].first == m_selection);
}

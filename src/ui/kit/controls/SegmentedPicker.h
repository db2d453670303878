#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <utility>

class QAbstractButton;

// The kit's one segmented picker: a row of joined segments, one per (key, label) item; exactly
// the selected key's segment is checked, and none when the selection names no segment. Clicking
// a segment selects its key; the segments are buttons, so Tab reaches them and Space chooses.
class SegmentedPicker final : public QWidget {
    Q_OBJECT
public:
    using Item = std::pair<QString, QString>; // key, label

    SegmentedPicker(QList<Item> items, QString selection, QWidget *parent = nullptr);

    QString selection() const { return m_selection; }
    void setSelection(const QString &selection);
    QAbstractButton *segment(const QString &key) const;

signals:
    // The user chose another segment.
    void chosen(const QString &key);

private:
    void showSelection();

    QList<Item> m_items;
    QString m_selection;
    QList<QAbstractButton *> m_segments;
};

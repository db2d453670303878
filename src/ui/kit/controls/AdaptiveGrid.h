#pragma once

#include <QLayout>
#include <QList>

// A grid layout whose column count follows the width: as many columns of at least the minimum
// width as fit with the gap between them, sharing the width equally; rows as tall as their
// tallest item.
class AdaptiveGrid final : public QLayout {
    Q_OBJECT
public:
    explicit AdaptiveGrid(int minimumColumnWidth, int gap = 12, QWidget *parent = nullptr);
    ~AdaptiveGrid() override;

    static int columnCount(int width, int minimumColumnWidth, int gap);
    int columnsFor(int width) const;
    void setRowGap(int gap) { m_rowGap = gap; invalidate(); }

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_minimumColumnWidth;
    int m_gap;
    int m_rowGap;
};

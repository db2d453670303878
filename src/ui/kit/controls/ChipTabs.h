#pragma once

#include <QList>
#include <QScrollArea>
#include <QString>

#include <utility>

class QAbstractButton;
class QHBoxLayout;

// A scrolling row of capsule chips, one per (key, label) item. A chip is selected when its key
// equals the selection exactly; clicking a chip selects its key and reports it through
// chosen(), even when it was already selected.
class ChipTabs final : public QScrollArea {
    Q_OBJECT
    Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)
public:
    using Item = std::pair<QString, QString>; // key, label

    explicit ChipTabs(QList<Item> items = {}, QString selection = {}, bool accent = true, QWidget *parent = nullptr);

    // New labels for the same keys in the same order relabel the chips; other items make them anew.
    void setItems(QList<Item> items);
    QList<Item> items() const { return m_items; }
    QString selection() const { return m_selection; }
    void setSelection(const QString &selection);
    bool accent() const { return m_accent; }
    void setAccent(bool accent);

    // The chip of a key, for tests and focus handling; null when there is none.
    QAbstractButton *chip(const QString &key) const;
    // The chips in their order.
    QList<QAbstractButton *> chips() const { return m_chips; }
    // Whether the widget is a chip of some ChipTabs.
    static bool isChip(const QWidget *widget);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void selectionChanged(const QString &selection);
    // Every click on a chip, with its key.
    void chosen(const QString &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void restyle();

    QList<Item> m_items;
    QString m_selection;
    bool m_accent;
    QWidget *m_row;
    QHBoxLayout *m_layout;
    QList<QAbstractButton *> m_chips;
};

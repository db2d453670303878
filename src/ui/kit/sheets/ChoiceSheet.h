#pragma once

#include "ui/kit/sheets/SheetDialog.h"

#include <QList>

#include <functional>
#include <optional>
#include <utility>

class QAbstractButton;

// A single choice among labelled keys, optionally led by an automatic row whose key is "".
// The chosen row carries a check mark; picking a row hands its key to select and closes.
class ChoiceSheet final : public SheetDialog {
    Q_OBJECT
public:
    using Choice = std::pair<QString, QString>; // key, label

    ChoiceSheet(const QString &title, QList<Choice> choices, QString selected, std::optional<QString> allowAuto,
                std::function<void(QString)> select, QWidget *parent = nullptr);

    // The rows in display order, for tests and keyboard focus.
    QList<QAbstractButton *> rows() const { return m_rows; }

protected:
    // A row is an answer, not a selection to confirm: Return (or Enter) on it picks it.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QAbstractButton *row(const QString &key, const QString &label, QWidget *parent);
    void pick(const QString &key);

    QString m_selected;
    std::function<void(QString)> m_select;
    QList<QAbstractButton *> m_rows;
    bool m_picked = false;
};

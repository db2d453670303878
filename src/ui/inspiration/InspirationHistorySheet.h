#pragma once

#include "ui/kit/sheets/SheetDialog.h"

#include <QList>

class InspirationStore;
class QPushButton;
class QVBoxLayout;

// The conversations of the workspace; a row opens its conversation and closes the sheet.
class InspirationHistorySheet final : public SheetDialog {
    Q_OBJECT
public:
    // `locked` tells whether the screen is busy, which disables every row.
    InspirationHistorySheet(InspirationStore *state, std::function<bool()> locked, QWidget *parent = nullptr);

    QList<QPushButton *> rows() const { return m_rows; }
    QPushButton *moreButton() const { return m_more; }

private:
    void render();

    InspirationStore *m_state;
    std::function<bool()> m_locked;
    QVBoxLayout *m_list;
    QList<QPushButton *> m_rows;
    QWidget *m_empty = nullptr;
    QPushButton *m_more;
};

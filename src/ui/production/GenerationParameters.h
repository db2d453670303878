#pragma once

#include "core/JSON.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class GenerationForm;
class QLabel;
class QVBoxLayout;

// The parameter tab of the generation sheet: one row per visible field of the chosen model, a
// choice row, a switch or a text entry. Rows are updated in place while the fields stay the same,
// so a stored value never takes the focus away from the row the user moved to.
class GenerationParameters final : public QWidget {
    Q_OBJECT
public:
    explicit GenerationParameters(GenerationForm *form, QWidget *parent = nullptr);

    void refresh();
    // The rows' controls from top to bottom.
    QList<QWidget *> focusStops() const;

signals:
    // A choice row was pressed.
    void chooseField(const JSON &field);

private:
    enum class Kind { choice, toggle, text };
    struct Row {
        QString key;
        Kind kind;
        QWidget *widget;
    };
    static Kind kindOf(const JSON &field);
    static QWidget *control(const Row &row);
    QWidget *makeRow(const JSON &field, Kind kind);
    void updateRow(const Row &row, const JSON &field);

    QPointer<GenerationForm> m_form;
    QVBoxLayout *m_layout;
    QLabel *m_empty;
    QList<Row> m_rows;
};

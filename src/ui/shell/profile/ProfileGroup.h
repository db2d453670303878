#pragma once

#include <QString>
#include <QWidget>

class QVBoxLayout;

// A titled group of profile rows: the title in small muted type above a rounded panel holding
// the rows, with a hairline between two rows.
class ProfileGroup final : public QWidget {
    Q_OBJECT
public:
    explicit ProfileGroup(const QString &title, QWidget *parent = nullptr);

    void addRow(QWidget *row);

private:
    QWidget *m_panel;
    QVBoxLayout *m_rows;
};

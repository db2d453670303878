#pragma once

#include <QAbstractButton>
#include <QString>

class QLabel;

// One row of a profile group: a symbol, a title, the value in muted type on one line and a
// chevron. The whole row is the button; a row that only displays its value is disabled.
class ProfileRow final : public QAbstractButton {
    Q_OBJECT
public:
    ProfileRow(const QString &symbol, const QString &title, QWidget *parent = nullptr);

    void setValue(const QString &value);
    QString value() const { return m_value; }
    QString title() const { return m_title; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_symbol;
    QString m_title;
    QString m_value;
};

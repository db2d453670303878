#pragma once

#include <QWidget>

class QLabel;

// A centred placeholder: a large muted symbol, a title and, when not empty, a muted detail.
class EmptyState final : public QWidget {
    Q_OBJECT
public:
    explicit EmptyState(const QString &title, const QString &detail = {}, const QString &systemImage = {},
                        QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setDetail(const QString &detail);
    void setSystemImage(const QString &systemImage);
    QString title() const;
    QString detail() const;

private:
    void updateSymbol();

    QString m_systemImage;
    QLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_detail;
};

#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class SurfaceCard;

// A paid purchase the service has not confirmed yet: the product, the latest message and a
// button that asks for every unfinished purchase to be confirmed again.
class PendingCard final : public QWidget {
    Q_OBJECT
public:
    explicit PendingCard(QWidget *parent = nullptr);

    void display(const QString &product, const QString &message, bool canRetry);
    QPushButton *retryButton() const { return m_retry; }

signals:
    void retryRequested();

private:
    QLabel *m_product;
    QLabel *m_message;
    QPushButton *m_retry;
};

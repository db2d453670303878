#pragma once

#include "core/rules/IAP.h"
#include "store/PlatformProduct.h"

#include <QFrame>

class BusyRow;
class Pill;
class QLabel;
class QPushButton;

// One membership for sale: its name, billing period, description and price, and either the
// buy button or, when held, the subscribed pill. Kept across updates; display() refreshes it.
class ProductRow final : public QFrame {
    Q_OBJECT
public:
    explicit ProductRow(QWidget *parent = nullptr);

    // `buying`: this product's purchase is under way; `canBuy`: the buy button is enabled.
    void display(const IAP::Item &item, const PlatformProduct &product, bool subscribed, bool buying, bool canBuy);

    const IAP::Item &item() const { return m_item; }
    bool subscribed() const { return m_subscribed; }
    QPushButton *buyButton() const { return m_buy; }

signals:
    void buyRequested(const IAP::Item &item);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    IAP::Item m_item;
    bool m_subscribed = false;
    QLabel *m_title;
    QLabel *m_period;
    QLabel *m_detail;
    QLabel *m_price;
    Pill *m_pill;
    QPushButton *m_buy;
    BusyRow *m_buying;
};

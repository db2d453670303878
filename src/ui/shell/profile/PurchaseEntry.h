#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class AppStore;
class IAPStore;
class QLabel;
class QPushButton;

// The way to buying on the profile page: membership inside the application (only while the
// purchase store reports that the selected workspace may buy that way) and points on the
// service's web application (always), with a line about paid purchases whose credit the service
// has not confirmed yet.
class PurchaseEntry final : public QWidget {
    Q_OBJECT
public:
    // `openURL` opens an address in the desktop's browser.
    PurchaseEntry(AppStore *store, IAPStore *iap, std::function<void(QUrl)> openURL, QWidget *parent = nullptr);

    // Where points are bought: the web application of this deployment.
    static QUrl pointsStoreURL();
    // The line for a number of unconfirmed purchases; empty for none.
    static QString pendingText(int count);

    // Shows the line for a number of unconfirmed purchases; the entry sets it from the purchase
    // store whenever that store's list changes.
    void setPendingCount(int count);
    int pendingCount() const { return m_pending; }

    QPushButton *membershipButton() const { return m_membership; }
    QPushButton *pointsButton() const { return m_points; }
    QLabel *pendingLabel() const { return m_pendingLabel; }

protected:

private:
    void refresh();

    QPointer<AppStore> m_store;
    QPointer<IAPStore> m_iap;
    std::function<void(QUrl)> m_openURL;
    int m_pending = 0;
    QPushButton *m_membership;
    QPushButton *m_points;
    QLabel *m_pendingLabel;
};

#pragma once

#include "core/CancelToken.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <optional>

class ChipTabs;
class EmptyState;
class ErrorText;
class IAPStore;
class PageContext;
class PendingCard;
class ProductRow;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// The purchase area: memberships for sale with their prices and periods, purchases paid but not
// confirmed yet, restoring purchases, and the way to the web application for points. All
// purchase work is the purchase store's; the page shows its fields and calls its operations.
// Rows are kept by product and transaction id across updates.
class PurchaseView final : public QWidget {
    Q_OBJECT
public:
    // `initial`: the tab opened each time the page comes into view ("points", else the plans).
    PurchaseView(PageContext &context, QString initial, QWidget *parent = nullptr);
    ~PurchaseView() override;

    QString tab() const { return m_tab; }
    void setTab(const QString &tab);

    ChipTabs *tabs() const { return m_tabs; }
    QList<ProductRow *> productRows() const;
    QList<PendingCard *> pendingCards() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildWorkspaceLine();
    QWidget *buildPointsCard();
    QWidget *buildPlanSection();
    QWidget *buildFooter();
    void load(CancelToken cancel = {});
    void teamChanged();
    void activityChanged();
    void refresh();
    void refreshWorkspace();
    void refreshPending();
    void refreshProducts();

    PageContext &m_context;
    QPointer<IAPStore> m_iap;
    QString m_initial;
    QString m_tab = QStringLiteral("plan");
    QString m_shownTeam;
    // The load this showing started; given up when the page goes away.
    std::optional<CancelToken> m_appearance;

    QScrollArea *m_scroll;
    QLabel *m_workspace;
    QPushButton *m_chooseWorkspace;
    QProgressBar *m_toolbarSpinner;
    ChipTabs *m_tabs;
    QWidget *m_pointsCard;
    QWidget *m_planSection;
    QProgressBar *m_loadingSpinner;
    ErrorText *m_error;
    QLabel *m_notice;
    QVBoxLayout *m_pendingList;
    EmptyState *m_empty;
    QVBoxLayout *m_productList;
    QWidget *m_subscriptionTerms = nullptr;
    QPushButton *m_restore;
    QPushButton *m_terms;
    QPushButton *m_privacy;
    QMap<quint64, PendingCard *> m_pendingCards;
    QMap<QString, ProductRow *> m_productRows;
};

#pragma once

#include "core/JSON.h"

#include "ui/kit/page/KeyedRows.h"

#include <QString>
#include <QWidget>

#include <optional>

class ConfirmationAlert;
class DeviceCard;
class EmptyState;
class PageContext;
class PageLifecycle;
class PageModel;
class QScrollArea;
class QVBoxLayout;

// The devices signed in to the account, in the service's order, with a way to sign out any
// device other than the one in use.
class DevicesView final : public QWidget {
    Q_OBJECT
public:
    explicit DevicesView(PageContext &context, QWidget *parent = nullptr);
    ~DevicesView() override;

    PageModel *page() const { return m_page; }
    // The cards in the order shown.
    QList<DeviceCard *> cards() const;
    EmptyState *emptyState() const { return m_empty; }
    ConfirmationAlert *confirmation() const { return m_confirmation; }

private:
    void render();
    void askRemoval(const QString &id);
    void remove(const QString &id);

    PageContext &m_context;
    PageModel *m_page;
    PageLifecycle *m_lifecycle;
    QScrollArea *m_scroll;
    EmptyState *m_empty;
    QVBoxLayout *m_list;
    // Cards by row identity, kept across loads so focus and scroll position survive.
    std::optional<KeyedRows> m_cards;
    ConfirmationAlert *m_confirmation;
};

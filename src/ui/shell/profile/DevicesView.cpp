/*
 * Lists the devices held by a page model as cards and handles signing one out. Changes to the
 * page's data, its loaded state or the store's busy state all lead to render(), which hands the
 * rows to the keyed card list. A removal travels from a card's signal to askRemoval(), through the
 * confirmation's action to remove(), and ends in a page reload that brings new rows back to
 * render().
 */
#include "ui/shell/profile/DevicesView.h"

#include "store/AppStore.h"
#include "ui/kit/controls/EmptyState.h"
#include "ui/kit/controls/PageScroll.h"
#include "ui/kit/page/PageContext.h"
#include "ui/kit/page/PageLifecycle.h"
#include "ui/kit/page/PageModel.h"
#include "ui/kit/page/PageSource.h"
#include "ui/kit/page/PageStatus.h"
#include "ui/kit/sheets/ConfirmRequest.h"
#include "ui/kit/sheets/ConfirmationAlert.h"
#include "ui/shell/profile/DeviceCard.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

DevicesView::DevicesView(PageContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_page(new PageModel(Route{Screen::devices}, this)),
      m_lifecycle(new PageLifecycle(this, m_page, context.pages(), context.activity())), m_scroll(new PageScroll(this)),
      m_empty(new EmptyState(QStringLiteral("暂无登录设备"), {}, QStringLiteral("iphone"))), m_list(new QVBoxLayout),
      m_confirmation(new ConfirmationAlert(this))
{
    setObjectName(QStringLiteral("devicesView"));
    setWindowTitle(QStringLiteral("登录设备"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto *content = new QWidget(m_scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(new PageStatus(m_page, context.pages(), content));
    m_empty->setObjectName(QStringLiteral("devicesEmpty"));
    m_empty->setParent(content);
    column->addWidget(m_empty);
    // The cards alone in a widget of their own: it is their list for screen readers.
    auto *listHost = new QWidget(content);
    listHost->setObjectName(QStringLiteral("deviceList"));
    listHost->setAccessibleName(windowTitle());
    listHost->setLayout(m_list);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(12);
    column->addWidget(listHost);
    // The first function creates a card, the second fills it from its row. The busy state comes
    // from the store and is not part of the row, so cards must be updated even when their row is
    // unchanged; otherwise the remove buttons would keep an outdated enabled state.
    m_cards.emplace(
        m_list, KeyedRows::Key(),
        [this, listHost](const JSON &) {
            auto *card = new DeviceCard(listHost);
            connect(card, &DeviceCard::removeRequested, this, &DevicesView::askRemoval);
            return card;
        },
        [this](QWidget *row, const JSON &device) {
            static_cast<DeviceCard *>(row)->display(device, m_context.store()->busy());
        },
        0, KeyedRows::Updates::everyRow);
    m_cards->exposeAsList();
    column->addStretch(1);

    m_scroll->setObjectName(QStringLiteral("devicesScroll"));
    m_scroll->setWidget(content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    m_lifecycle->enablePullToRefresh(m_scroll);

    connect(m_page, &PageModel::dataChanged, this, &DevicesView::render);
    connect(m_page, &PageModel::loadedChanged, this, &DevicesView::render);
    connect(context.store(), &AppStore::busyChanged, this, &DevicesView::render);
    // The signals report later changes only, so the state the page and store already have is drawn
    // once here.
    render();
}

DevicesView::~DevicesView() = default;

QList<DeviceCard *> DevicesView::cards() const
{
    QList<DeviceCard *> shown;
    for (QWidget *row : m_cards->rows())
        shown.append(static_cast<DeviceCard *>(row));
    return shown;
}

void DevicesView::render()
{
    const QList<JSON> devices = m_page->data().rows(u"devices");
    // No rows before the first load means "not known yet", so the empty note waits for loaded()
    // instead of claiming that there are no devices.
    m_empty->setVisible(m_page->loaded() && devices.isEmpty());
    m_cards->apply(devices);
}

void DevicesView::askRemoval(const QString &id)
{
    ConfirmRequest request;
    request.title = QStringLiteral("移除设备");
    request.message = QStringLiteral("该设备将被退出登录。");
    request.confirmLabel = QStringLiteral("移除");
    request.destructive = true;
    const QPointer<DevicesView> self(this);
    // The action runs after this method has returned, so it holds its own copy of the id and a
    // guarded pointer, and does nothing once the view is gone.
    request.action = [self, id] {
        if (self)
            self->remove(id);
    };
    m_confirmation->present(std::move(request), {});
}

// Sends the id as the session to end. The callback does not take the card out itself: it reloads
// the page, so the list keeps showing what the page's data says.
void DevicesView::remove(const QString &id)
{
    const QPointer<DevicesView> self(this);
    m_context.store()->action(QStringLiteral("auth/device-kick"), JSON::object({{"sessionId", id}}), m_page->route(),
                              JSON::object(), this, [self](JSON) {
                                  if (self)
                                      self->m_page->startReload(self->m_context.pages());
                              });
}

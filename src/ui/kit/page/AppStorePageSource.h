#pragma once

#include "ui/kit/page/PageSource.h"

#include <QPointer>

class AppStore;

// Route pages see the application store through the narrow page interface; the store itself
// cannot derive from it (the store may not depend on the interface kit).
class AppStorePageSource final : public PageSource {
    Q_OBJECT
public:
    explicit AppStorePageSource(AppStore *store, QObject *parent = nullptr);

    QCoro::Task<JSON> load(Route route, CancelToken cancel) override;
    QCoro::Task<JSON> refreshStatus(Route route, JSON data, CancelToken cancel) override;
    quint64 startRead() override;
    void reconcileTasks(const Route &route, const JSON &data, quint64 read) override;
    void handle(std::exception_ptr error, quint64 startedIn) override;
    quint64 session() const override;
    bool busy() const override;
    QString token() const override;
    QString teamID() const override;
    bool needsPolling(const Route &route, const JSON &data) const override;
    qint64 refreshTick() const override;

private:
    QPointer<AppStore> m_store;
};

#pragma once

#include "core/CancelToken.h"
#include "core/JSON.h"
#include "store/Route.h"
#include "store/Staleness.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>

// What a route page needs from the application store: its loads, status refreshes, receipt
// reconciliation, the error sink and the few store fields that decide whether it may poll. Kept
// this narrow so the page machinery can be exercised against a scripted source.
//
// All members are called on the interface thread. The change signals are what make a page
// re-evaluate its polling and react to the refresh command.
class PageSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The page's complete data; throws what the service or the exchange reported.
    virtual QCoro::Task<JSON> load(Route route, CancelToken cancel) = 0;
    // The page's data with the state of its running work brought up to date.
    virtual QCoro::Task<JSON> refreshStatus(Route route, JSON data, CancelToken cancel) = 0;
    // Numbers a load or status refresh about to be sent, in the order they are sent.
    virtual quint64 startRead() = 0;
    // Brings the submission receipts in line with freshly applied page data, brought by the read
    // that startRead() numbered `read`; never fails.
    virtual void reconcileTasks(const Route &route, const JSON &data, quint64 read) = 0;
    // The common error sink (signs out on an expired session, shows the text). `startedIn` is
    // the session() the failed work began in: an expiry reported by an earlier session changes
    // nothing.
    virtual void handle(std::exception_ptr error, quint64 startedIn) = 0;
    // Counts sign-ins and sign-outs.
    virtual quint64 session() const = 0;

    // A write started through the store is running.
    virtual bool busy() const = 0;
    // The session token; empty when signed out.
    virtual QString token() const = 0;
    // The selected workspace's id; empty when none is selected.
    virtual QString teamID() const = 0;
    // Whether the page still shows running work whose status should be refreshed.
    virtual bool needsPolling(const Route &route, const JSON &data) const = 0;
    // Counter of the refresh command; every visible page reloads when it changes.
    virtual qint64 refreshTick() const = 0;

    // What a page's late answer must still match: this session, this workspace and the page's
    // own load counter.
    Staleness staleness(qint64 serial) const { return {session(), teamID(), serial}; }

signals:
    void busyChanged();
    void tokenChanged();
    void teamChanged();
    void receiptsChanged();
    void refreshTickChanged();
};

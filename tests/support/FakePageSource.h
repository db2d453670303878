#pragma once

#include "ui/kit/page/PageSource.h"

#include <QList>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

// A scripted PageSource: every load and status refresh waits until the test settles it, so
// answers can arrive in any order. Settling resumes the waiting page code at once, inside the
// settling call.
class FakePageSource final : public PageSource {
    Q_OBJECT
public:
    // One outstanding call.
    class Call {
    public:
        Route route;
        JSON data; // the data handed to a status refresh
        CancelToken cancel;
        quint64 read = 0; // the last number startRead() had given out when the call was made

        bool settled() const;
        void succeed(const JSON &answer) const;
        void fail(std::exception_ptr error) const;
        template <typename E>
        void fail(E error) const
        {
            fail(std::make_exception_ptr(std::move(error)));
        }

        struct State;
        std::shared_ptr<State> state;
    };

    explicit FakePageSource(QObject *parent = nullptr);
    ~FakePageSource() override;

    QCoro::Task<JSON> load(Route route, CancelToken cancel) override;
    QCoro::Task<JSON> refreshStatus(Route route, JSON data, CancelToken cancel) override;
    quint64 startRead() override { return ++m_reads; }
    void reconcileTasks(const Route &route, const JSON &data, quint64 read) override;
    void handle(std::exception_ptr error, quint64 startedIn) override;
    quint64 session() const override { return m_session; }
    void setSession(quint64 session) { m_session = session; }
    bool busy() const override { return m_busy; }
    QString token() const override { return m_token; }
    QString teamID() const override { return m_team; }
    bool needsPolling(const Route &route, const JSON &data) const override;
    qint64 refreshTick() const override { return m_refreshTick; }

    void setBusy(bool busy);
    void setToken(const QString &token);
    void setTeamID(const QString &team);
    void bumpRefreshTick();
    // Default: the data's "running" flag.
    void setPollingRule(std::function<bool(const Route &, const JSON &)> rule);
    void announceReceipts() { emit receiptsChanged(); }

    QList<Call> loads;
    QList<Call> refreshes;
    QList<JSON> reconciled;
    QList<quint64> reconciledReads; // the read each reconciled data came with
    QList<std::exception_ptr> handled;
    QList<quint64> handledSessions; // the session each handled failure started in
    // Status refreshes whose call has not been settled yet.
    int refreshesInFlight() const;

private:
    static QCoro::Task<JSON> wait(std::shared_ptr<Call::State> state);
    Call record(Route route, JSON data, CancelToken cancel);

    bool m_busy = false;
    quint64 m_session = 1;
    QString m_token = QStringLiteral("token");
    QString m_team = QStringLiteral("team-1");
    qint64 m_refreshTick = 0;
    quint64 m_reads = 0;
    std::function<bool(const Route &, const JSON &)> m_rule;
};

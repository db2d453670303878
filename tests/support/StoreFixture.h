#pragma once

#include "FakeService.h"
#include "MemorySecretStore.h"

#include "store/AppStore.h"
#include "store/LocalPlatformStore.h"

#include <QSettings>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>

// An application store on the fake service: a secret store in memory, preferences in a private
// file, a clock the test sets, and clients with short time-outs that trust the service's test
// certificate. The preference "api" points at the service unless the test says otherwise.
class StoreFixture final {
public:
    // `token`: the session token found in the secret store at start, issued by the service
    // (empty: signed out).
    // `prepare` may change the preferences before the store is built.
    explicit StoreFixture(const QString &token = {}, const std::function<void(QSettings &)> &prepare = {});
    ~StoreFixture();
    StoreFixture(const StoreFixture &) = delete;
    StoreFixture &operator=(const StoreFixture &) = delete;

    AppStore &store() const { return *m_store; }
    FakeService &service() { return m_service; }
    MemorySecretStore &secrets() const { return *m_secrets; }
    // The platform store the application store buys through; unconfigured until a test scripts it.
    LocalPlatformStore &platform() const { return *m_platform; }
    QSettings &settings() const { return *m_settings; }
    std::shared_ptr<QSettings> sharedSettings() const { return m_settings; }
    AppStore::Dependencies dependencies() const;

    // The time the store reads, in milliseconds since 1970.
    qint64 clock() const { return *m_clock; }
    void setClock(qint64 ms) { *m_clock = ms; }

    // The stored token; empty when there is none.
    QString storedToken() const;
    // A new store on the same preferences and secrets, as after a restart: signed in when the
    // stored token was issued by the address it starts with.
    void restart();
    // Another signed-in store on the same service and preferences whose requests give up after
    // `idle` of silence, so a time-out can be made to take no time.
    std::unique_ptr<AppStore> quickStore(std::chrono::milliseconds idle) const;
    // Answers the three loads a workspace binding sends (models, skills, conversations) and the
    // capability check with empty successes.
    void answerWorkspaceLoads();
    // Runs the event loop until the condition holds or the time is up; returns the condition. The
    // default limit is far above what a loaded machine takes: a wait ends as soon as the condition
    // holds, so only a fault ever reaches it.
    static bool waitFor(const std::function<bool()> &condition, int timeoutMs = 30000);

private:
    QTemporaryDir m_dir;
    FakeService m_service;
    std::shared_ptr<MemorySecretStore> m_secrets;
    std::shared_ptr<LocalPlatformStore> m_platform;
    std::shared_ptr<QSettings> m_settings;
    std::shared_ptr<qint64> m_clock;
    std::unique_ptr<AppStore> m_store;
};

#pragma once

#include "core/CancelToken.h"
#include "core/JSON.h"
#include "store/Route.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class PageSource;

// The loading state of one route page, owned by the page for its whole life. It never talks to
// the service itself: it asks the source for a full load or a status refresh and applies an
// answer only when nothing newer has happened meanwhile: `serial` counts full loads (and data
// the page spliced in itself), and with the session and the workspace it makes the page's
// Staleness, so an answer of another workspace or session is never applied.
class PageModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(JSON data READ data WRITE setData NOTIFY dataChanged)
    Q_PROPERTY(bool loading READ loading WRITE setLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool loaded READ loaded WRITE setLoaded NOTIFY loadedChanged)
public:
    explicit PageModel(Route route, QObject *parent = nullptr);

    const Route &route() const { return m_route; }
    const JSON &data() const { return m_data; }
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &refreshError() const { return m_refreshError; }
    qint64 serial() const { return m_serial; }

    // The owning page may write the fields; each setter announces only a real change.
    void setData(const JSON &data);
    void setLoading(bool loading);
    void setLoaded(bool loaded);
    void setError(const std::optional<QString> &error);
    void setRefreshError(const std::optional<QString> &refreshError);
    // For a page that applies data it fetched itself (more rows of a list): retires every full
    // load and status refresh under way, so none of them is applied over it.
    void replaceData(const JSON &data);

    // Full load of the route. Never throws; `cancel` lets the caller abandon it.
    QCoro::Task<void> reload(PageSource *source, CancelToken cancel = CancelToken());
    // Status refresh of the route's running work. Never throws.
    QCoro::Task<void> poll(PageSource *source, CancelToken cancel = CancelToken());
    // Starts a full load that runs to its end on its own (refresh command, retry buttons).
    void startReload(PageSource *source);

    static QString refreshFailureText();

signals:
    void dataChanged();
    void loadingChanged();
    void loadedChanged();
    void errorChanged();
    void refreshErrorChanged();

private:
    const Route m_route;
    JSON m_data = JSON::object();
    bool m_loading = false;
    bool m_loaded = false;
    std::optional<QString> m_error;
    std::optional<QString> m_refreshError;
    qint64 m_serial = 0;
};

#pragma once

#include "core/APIClient.h"
#include "core/CancelToken.h"
#include "core/JSON.h"
#include "store/Staleness.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class AppStore;

// The personal asset center of one workspace: its works, page by page, newest first. Lives on
// the main thread; reaches the service through the application store's current client.
class AssetCenterStore final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString team READ team NOTIFY teamChanged)
    Q_PROPERTY(QString type READ type NOTIFY typeChanged)
    Q_PROPERTY(QString keyword READ keyword NOTIFY keywordChanged)
    Q_PROPERTY(std::optional<JSON> folder READ folder NOTIFY folderChanged)
    Q_PROPERTY(QList<JSON> assets READ assets NOTIFY assetsChanged)
    Q_PROPERTY(QList<JSON> folders READ folders NOTIFY foldersChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(std::optional<QString> error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged)
    Q_PROPERTY(qint64 total READ total NOTIFY totalChanged)

public:
    static constexpr int pageSize = 30;

    explicit AssetCenterStore(QObject *parent = nullptr);

    const QString &team() const { return m_team; }
    const QString &type() const { return m_type; }
    const QString &keyword() const { return m_keyword; }
    const std::optional<JSON> &folder() const { return m_folder; }
    const QList<JSON> &assets() const { return m_assets; }
    const QList<JSON> &folders() const { return m_folders; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    bool hasMore() const { return m_hasMore; }
    qint64 total() const { return m_total; }

    AppStore *store() const { return m_store; }
    void setStore(AppStore *store) { m_store = store; }

    // Switches to a workspace: back to the "image" filter without keyword or folder, the
    // loaded pages dropped, and for a real workspace the first page requested at once. The
    // empty text unbinds.
    void bind(QString team);
    // Changes the type filter ("image" or "video"): the folder is left, the keyword kept, and
    // the list starts again from page 1. The current type does nothing.
    void filter(QString type);
    // Drops everything loaded, abandons the request under way and requests page 1.
    void refresh();
    // Requests the next page if one may be loaded now: bound, nothing under way, and either no
    // page yet or more reported. After a failure it asks for the same page again.
    void load();
    // The screen's search and folder; they take effect with the next refresh().
    void setKeyword(QString keyword);
    void setFolder(std::optional<JSON> folder);

signals:
    void teamChanged();
    void typeChanged();
    void keywordChanged();
    void folderChanged();
    void assetsChanged();
    void foldersChanged();
    void loadingChanged();
    void errorChanged();
    void hasMoreChanged();
    void totalChanged();

private:
    using Signal = void (AssetCenterStore::*)();
    // The change signals of one step, emitted together once all its fields are set.
    using Changes = QList<Signal>;

    template <typename T>
    static void set(T &field, T value, Signal signal, Changes &changes)
    {
        if (field == value)
            return;
        field = std::move(value);
        changes.append(signal);
    }
    void announce(const Changes &changes);
    // Late answers must belong to the current generation of the list.
    Staleness staleness() const { return {0, {}, qint64(m_serial)}; }

    APIClient::Query query(int page) const;
    QCoro::Task<void> runLoad(QString team, int next, APIClient::Query query, Staleness asked, CancelToken cancel);
    void apply(const JSON &answer, int next);
    void setLoadingDone();

    QString m_team;
    QString m_type = QStringLiteral("image");
    QString m_keyword;
    std::optional<JSON> m_folder;
    QList<JSON> m_assets;
    QList<JSON> m_folders;
    bool m_loading = false;
    std::optional<QString> m_error;
    bool m_hasMore = false;
    qint64 m_total = 0;

    QPointer<AppStore> m_store;
    int m_page = 0;
    quint64 m_serial = 0;
    std::optional<CancelToken> m_job;
};

// Page loading: the dispatch by screen, the account and project pages and the shared options.
#include "AppStore.h"

#include "PageKeys.h"
#include "PageRequests.h"

#include "core/Errors.h"

// One GET of a page. Throws TaskCancelled when the store went away meanwhile, so its callers
// only ever resume with a live store.
QCoro::Task<JSON> AppStore::fetch(QString path, QString team, QString project, APIClient::Query query,
                                  CancelToken cancel)
{
    const QPointer<AppStore> self(this);
    // Read now, not when the load started: a client replaced meanwhile serves the rest.
    const std::shared_ptr<APIClient> client = m_api;
    JSON answer = co_await client->request(path, team, project, std::nullopt, query, cancel);
    if (!self)
        throw TaskCancelled();
    co_return answer;
}

QCoro::Task<JSON> AppStore::load(Route route, CancelToken cancel)
{
    // Every request of one load carries the workspace selected now; what the load keeps in the
    // store belongs to that workspace in this session.
    const Staleness asked = staleness();
    const QString team = asked.team;
    switch (route.screen) {
    case Screen::home:
    case Screen::assets:
    case Screen::purchase:
        co_return JSON::object();
    case Screen::projects:
        co_return co_await loadProjects(asked, route, cancel);
    case Screen::teams:
        co_return co_await loadTeams();
    case Screen::profile:
        co_return co_await loadProfile(team, route, cancel);
    case Screen::devices:
        co_return co_await fetch(QStringLiteral("auth/devices"), team, route.project, {}, cancel);
    case Screen::project:
    case Screen::global:
    case Screen::player:
        co_return co_await loadProject(asked, route, cancel);
    case Screen::episode:
        co_return co_await loadEpisode(team, route, cancel);
    case Screen::materials:
        co_return co_await loadMaterials(team, route, cancel);
    case Screen::material:
        co_return co_await loadMaterial(team, route, cancel);
    case Screen::storyboard:
        co_return co_await loadStoryboard(team, route, cancel);
    }
    co_return JSON::object();
}

QCoro::Task<void> AppStore::loadOptionsIfNeeded(Staleness asked, CancelToken cancel)
{
    if (m_options.size() > 0)
        co_return;
    const QPointer<AppStore> self(this);
    // An answer that arrives after a workspace switch or a sign-out belongs to what was left
    // behind: the options are those of the workspace the load began in, in that session.
    JSON answer = co_await fetch(QStringLiteral("workspace/options"), asked.team, {}, {}, cancel);
    if (!self)
        throw TaskCancelled();
    if (!asked.isStale(staleness()))
        setOptions(std::move(answer));
}

QCoro::Task<JSON> AppStore::loadProjects(Staleness asked, Route route, CancelToken cancel)
{
    if (asked.team.isEmpty())
        co_return JSON::object();
    const QPointer<AppStore> self(this);
    JSON list = co_await fetch(QStringLiteral("workspace/projects"), asked.team, route.project, {}, cancel);
    if (!self)
        throw TaskCancelled();
    co_await loadOptionsIfNeeded(asked, cancel);
    co_return list;
}

QCoro::Task<JSON> AppStore::loadTeams()
{
    const QPointer<AppStore> self(this);
    co_await reloadTeams();
    if (!self)
        throw TaskCancelled();
    co_return PageRequests::listObject(m_teams);
}

QCoro::Task<JSON> AppStore::loadProfile(QString team, Route route, CancelToken cancel)
{
    const QPointer<AppStore> self(this);
    // The profile of an ended session must not become the user of the next one.
    const Staleness asked = sessionStaleness();
    JSON profile = co_await fetch(QStringLiteral("auth/profile"), team, route.project, {}, cancel);
    if (!self || asked.isStale(sessionStaleness()))
        throw TaskCancelled();
    // Kept even when the points summary below ends the load.
    setUser(profile);

    if (team.isEmpty()) {
        profile.set(PageKeys::pointsError, JSON(QStringLiteral("请先选择工作空间查看积分")));
        co_return profile;
    }
    try {
        JSON points = co_await fetch(QStringLiteral("team-point/summary"), team, route.project, {}, cancel);
        profile.set(PageKeys::points, std::move(points));
    } catch (...) {
        profile.set(PageKeys::pointsError, JSON(PageRequests::secondaryFailure(std::current_exception())));
    }
    co_return profile;
}

QCoro::Task<JSON> AppStore::loadProject(Staleness asked, Route route, CancelToken cancel)
{
    const QPointer<AppStore> self(this);
    const QString team = asked.team;
    JSON detail = co_await fetch(QStringLiteral("workspace/project/detail"), team, route.project, {}, cancel);
    if (!self)
        throw TaskCancelled();
    co_await loadOptionsIfNeeded(asked, cancel);
    if (!self)
        throw TaskCancelled();
    const JSON episodes = co_await fetch(QStringLiteral("workspace/episodes"), team, route.project, {}, cancel);
    if (!self)
        throw TaskCancelled();
    detail.set(PageKeys::episodeList, PageRequests::listObject(episodes.rows(u"list")));
    if (route.screen != Screen::global)
        co_return detail;

    try {
        JSON models = co_await fetch(QStringLiteral("models"), team, route.project, PageRequests::modelsQuery(),
                                     cancel);
        detail.set(PageKeys::projectModels, std::move(models));
    } catch (...) {
        // Rethrows a cancellation or an expired session; any other failure reads the same here.
        PageRequests::secondaryFailure(std::current_exception());
        detail.set(PageKeys::projectModelsError, JSON(QStringLiteral("模型列表加载失败，请刷新后重试")));
    }
    co_return detail;
}

QString AppStore::materialType(const Route &route) const
{
    return m_materialTypes.value(PageRequests::materialTypeKey(route), QStringLiteral("roles"));
}

void AppStore::setMaterialType(const Route &route, QString type)
{
    QMap<QString, QString> types = m_materialTypes;
    types.insert(PageRequests::materialTypeKey(route), std::move(type));
    setMaterialTypes(std::move(types));
}

QCoro::Task<JSON> AppStore::moreMaterials(Route route, JSON current, CancelToken cancel)
{
    const int page = int(current.obj(u"pagination").integer(u"page").value_or(1));
    const APIClient::Query query = PageRequests::materialsQuery(materialType(route), route.episode, page + 1);
    const JSON answer = co_await fetch(QStringLiteral("workspace/materials"), teamID(), route.project, query, cancel);
    co_return PageRequests::joinedPages(current, answer);
}

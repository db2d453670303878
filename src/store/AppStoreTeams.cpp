// Workspaces: the list, the selection and creation.
#include "AppStore.h"

#include "AssetCenterStore.h"
#include "IAPStore.h"
#include "InspirationStore.h"

#include "core/Errors.h"

namespace {

// Spaces and tabs only: other blanks count as a name.
QString trimmedOfSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Built outside the coroutine: GCC 12 mishandles braced lists inside them.
JSON teamBody(const QString &name, const QString &description)
{
    return JSON::object({{"name", name}, {"description", description}});
}

} // namespace

QCoro::Task<void> AppStore::reloadTeams()
{
    const QPointer<AppStore> self(this);
    // A list of an ended session must not fill the next one; a workspace switch meanwhile does
    // not matter, the selection is matched against the list below.
    const Staleness asked = sessionStaleness();
    const std::shared_ptr<APIClient> client = m_api;
    const JSON answer = co_await client->request(QStringLiteral("team/list"), teamID());
    if (!self || asked.isStale(sessionStaleness()))
        throw TaskCancelled();

    const QList<JSON> teams = answer.rows(u"list");
    const QString wanted = m_team ? m_team->id() : m_settings->value(QStringLiteral("team")).toString();
    std::optional<JSON> chosen;
    for (const JSON &team : teams) {
        if (team.id() == wanted) {
            chosen = team;
            break;
        }
    }
    if (!chosen && !teams.isEmpty())
        chosen = teams.first();

    const bool same = (!chosen && !m_team) || (chosen && m_team && chosen->id() == m_team->id());
    if (!same) {
        applyTeam(chosen, teams);
        co_return;
    }
    // The same workspace, perhaps renamed or otherwise changed on the service: its newest
    // object shows, while the selection itself (path, options, sub-stores) stays.
    const bool teamsChanged = assign(m_teams, teams);
    const bool teamChanged = assign(m_team, chosen);
    if (teamsChanged)
        emit this->teamsChanged();
    if (self && teamChanged)
        emit this->teamChanged();
}

void AppStore::applyTeam(std::optional<JSON> team, std::optional<QList<JSON>> teams)
{
    const QString id = team ? team->id() : QString();
    const bool teamsChanged = teams && assign(m_teams, std::move(*teams));
    const bool teamChanged = assign(m_team, std::move(team));
    m_settings->setValue(QStringLiteral("team"), id);
    const bool pathChanged = assign(m_projectPath, QList<Route>());
    const bool optionsChanged = assign(m_options, JSON::object());
    const QPointer<AppStore> self(this);
    if (teamsChanged)
        emit this->teamsChanged();
    if (self && teamChanged)
        emit this->teamChanged();
    if (self && pathChanged)
        emit projectPathChanged();
    if (self && optionsChanged)
        emit this->optionsChanged();
    if (!self)
        return;
    m_inspiration->bind(id);
    m_assets->bind(id);
    // Purchases are allowed per workspace, so every selection asks, a bootstrap's included; an
    // answer for a workspace no longer selected is dropped by the purchase store.
    ++m_teamSelections;
    m_iap->refreshCapability();
}

void AppStore::selectTeam(JSON team)
{
    if (m_busy)
        return;
    applyTeam(std::move(team));
    setShowTeams(false);
}

void AppStore::createTeam(QString name, QString description)
{
    write([this, name, description] { return createTeamTask(name, description); });
}

QCoro::Task<void> AppStore::createTeamTask(QString name, QString description)
{
    require(!trimmedOfSpacesAndTabs(name).isEmpty(), QStringLiteral("请填写空间名称"));
    const QPointer<AppStore> self(this);
    const std::shared_ptr<APIClient> client = m_api;
    const JSON answer = co_await client->request(QStringLiteral("team/create"), teamID(), {},
                                                 teamBody(name, description));
    if (!self)
        co_return;
    setNotice(QStringLiteral("工作空间已创建"));
    co_await reloadTeams();
    if (!self)
        co_return;
    const QString created = answer.id();
    for (const JSON &team : std::as_const(m_teams)) {
        if (team.id() == created) {
            applyTeam(team);
            break;
        }
    }
}

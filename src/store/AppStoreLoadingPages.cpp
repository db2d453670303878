// Page loading of the production pages: episode, material library, material and storyboard.
#include "AppStore.h"

#include "PageKeys.h"
#include "PageRequests.h"

#include "core/Errors.h"
#include "core/rules/ReferencePaging.h"

// The loaders here await their requests one after another. A failure of the first request ends the
// load. Follow-up results are set into the detail JSON under PageKeys; where a try block surrounds
// such a request, its failure is stored as an error entry and the page still opens with the detail
// it has.
QCoro::Task<JSON> AppStore::loadEpisode(QString team, Route route, CancelToken cancel)
{
    // Taken before the first suspension: QPointer turns null when the store is destroyed during an
    // await, while a plain this would dangle. Arguments come by value because a reference might
    // not outlive the suspension.
    const QPointer<AppStore> self(this);
    const APIClient::Query query = PageRequests::episodeQuery(route.episode);
    JSON detail = co_await fetch(QStringLiteral("workspace/episodes/detail"), team, route.project, query, cancel);
    if (!self)
        throw TaskCancelled();
    try {
        JSON storyboards = co_await fetch(QStringLiteral("workspace/storyboards"), team, route.project, query, cancel);
        // anyVideoRunning later reads the rows under this key to decide whether the episode page
        // polls.
        detail.set(PageKeys::storyboards, std::move(storyboards));
    } catch (...) {
        detail.set(PageKeys::storyboardsError, JSON(PageRequests::secondaryFailure(std::current_exception())));
    }
    co_return detail;
}

// The store is not touched after the single await, so no QPointer check is needed.
QCoro::Task<JSON> AppStore::loadMaterials(QString team, Route route, CancelToken cancel)
{
    const APIClient::Query query = PageRequests::materialsQuery(materialType(route), route.episode);
    co_return co_await fetch(QStringLiteral("workspace/materials"), team, route.project, query, cancel);
}

QCoro::Task<JSON> AppStore::loadMaterial(QString team, Route route, CancelToken cancel)
{
    const QPointer<AppStore> self(this);
    JSON detail = co_await fetch(QStringLiteral("workspace/materials/detail"), team, route.project,
                                 PageRequests::materialQuery(route.item), cancel);
    if (!self)
        throw TaskCancelled();
    // Without its models the page cannot generate: this one is not optional.
    JSON models = co_await fetch(QStringLiteral("models"), team, route.project,
                                 PageRequests::modelsQuery(QStringLiteral("image")), cancel);
    // refreshMaterial copies this entry from the earlier data instead of fetching it again.
    detail.set(PageKeys::models, std::move(models));
    co_return detail;
}

QCoro::Task<JSON> AppStore::referencePage(QString team, Route route, int page, int pageSize, CancelToken cancel)
{
    co_return co_await fetch(QStringLiteral("workspace/materials"), team, route.project,
                             PageRequests::referencePageQuery(route.episode, page, pageSize), cancel);
}

QCoro::Task<JSON> AppStore::loadStoryboard(QString team, Route route, CancelToken cancel)
{
    const QPointer<AppStore> self(this);
    JSON detail = co_await fetch(QStringLiteral("workspace/storyboards/detail"), team, route.project,
                                 PageRequests::storyboardQuery(route.episode, route.item), cancel);
    if (!self)
        throw TaskCancelled();

    try {
        // Not a coroutine itself: it hands back the member coroutine's task.
        const ReferencePageFetch page = [this, team, route, cancel](int number, int size) {
            return referencePage(team, route, number, size, cancel);
        };
        JSON materials = co_await loadReferenceMaterials(page);
        detail.set(PageKeys::availableMaterials, std::move(materials));
    } catch (...) {
        detail.set(PageKeys::availableMaterialsError,
                   JSON(PageRequests::secondaryFailure(std::current_exception())));
    }
    // The paging above suspends as well, and its catch lets the load go on, so the store is
    // checked again before fetch is called on it.
    if (!self)
        throw TaskCancelled();

    try {
        JSON models = co_await fetch(QStringLiteral("models"), team, route.project,
                                     PageRequests::modelsQuery(QStringLiteral("video")), cancel);
        detail.set(PageKeys::models, std::move(models));
    } catch (...) {
        // Independent of the reference materials: if both fail, the detail carries both error
        // keys. refreshStoryboard copies them over, so a status refresh does not clear them.
        detail.set(PageKeys::modelsError, JSON(PageRequests::secondaryFailure(std::current_exception())));
    }
    co_return detail;
}

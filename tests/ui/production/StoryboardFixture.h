/*
 * Sets up a storyboard page on canned JSON and offers helpers that make the materials, models and
 * versions in it. The constructor selects a workspace and registers handlers that read detail,
 * materials and models at each request. A test calls open() once the first answers are as it wants
 * them, then changes a member and calls reload() to bring the page the new answer.
 */
#pragma once

// A storyboard page on the fake service: the detail, the reference materials and the video
// models are answered from values the test changes between loads.

#include "ProductionFixtures.h"

#include "support/TestPageContext.h"

#include "ui/kit/page/PageModel.h"
#include "ui/production/StoryboardView.h"

#include <QTest>

#include <memory>

namespace ProductionFixtures {

inline JSON storyboardMaterial(const QString &id)
{
    // The texts all derive from the id: "m1" gives the name "素材m1", the version "v-m1" and the
    // picture "pic-m1", so a test can predict them.
    return JSON::object({{"id", JSON(id)},
                         {"name", JSON(QStringLiteral("素材") + id)},
                         {"type", "roles"},
                         {"versions", JSON::array({JSON::object({{"id", JSON(QStringLiteral("v-") + id)},
                                                                 {"status", "completed"},
                                                                 {"imageUrl", JSON(QStringLiteral("pic-") + id)}})})}});
}

inline JSON videoModels()
{
    // A single model that takes up to four reference images and offers no fields of its own.
    return JSON::object({{"list", JSON::array({JSON::object(
                                      {{"id", "vm1"},
                                       {"name", "视频模型"},
                                       {"generationConfig",
                                        JSON::parse(R"({"constraints": {"references": {"image": {"max": 4}}}})")}})})}});
}

// Builds the three members shared by the versions; extra brings those that only one case needs.
inline JSON version(const char *id, const char *type, const char *status, const QList<JSON::Member> &extra = {})
{
    return JSON::object({{"id", id}, {"type", type}, {"status", status}}).merging(extra);
}

class StoryboardSetup final {
public:
    // The same item id goes into the route and into the detail, so the answer matches the page
    // that asks for it.
    explicit StoryboardSetup(const QString &item = QStringLiteral("s1"))
        : fixture(QStringLiteral("T")), route(Screen::storyboard, "p1", "e1", item)
    {
        selectWorkspace(fixture);
        // The draft refers to "m1", which is in the material list below, while "m2" is listed but
        // not chosen.
        detail = JSON::object({{"id", JSON(item)},
                               {"index", 5},
                               {"content", "雨夜，林岚撑伞走过长街。"},
                               {"versions", JSON::array()},
                               {"videoDraft", JSON::object({{"prompt", "雨夜追逐"}, {"materialIds", JSON::array({"m1"})}})}});
        materials = JSON::object({{"list", JSON::array({storyboardMaterial("m1"), storyboardMaterial("m2")})}});
        models = videoModels();
        FakeService &service = fixture.service();
        service.on("GET", QStringLiteral("workspace/storyboards/detail"),
                   [this](const RecordedRequest &) { return FakeReply::envelope(detail); });
        service.on("GET", QStringLiteral("workspace/materials"),
                   [this](const RecordedRequest &) { return FakeReply::envelope(materials); });
        service.on("GET", QStringLiteral("models"),
                   [this](const RecordedRequest &) { return FakeReply::envelope(models); });
        context = std::make_unique<TestPageContext>(&fixture.store());
    }

    // Builds and shows the page, then waits for its first load.
    StoryboardView &open(std::chrono::milliseconds interval = std::chrono::milliseconds(40))
    {
        // Calling it again builds a new view and then destroys the one before, so references
        // returned earlier must not be kept.
        view = std::make_unique<StoryboardView>(context->context(), route, nullptr, interval);
        view->resize(760, 900);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()) ||
            !StoreFixture::waitFor([this] { return view->model()->loaded() && !view->model()->loading(); }))
            qFatal("the storyboard page did not load");
        return *view;
    }

    // Reloads and waits for the answer.
    void reload()
    {
        // Needs open() first, since the view is null until then. The serial is read before the
        // reload starts, so the wait can tell the new answer from the load that had already
        // finished.
        const qint64 serial = view->model()->serial();
        view->model()->startReload(context->context().pages());
        StoreFixture::waitFor([this, serial] { return view->model()->serial() > serial && !view->model()->loading(); });
    }

    // The order matters on destruction, which runs from the bottom up: the view goes before the
    // context and the store it works with.
    StoreFixture fixture;
    Route route;
    JSON detail;
    JSON materials;
    JSON models;
    std::unique_ptr<TestPageContext> context;
    std::unique_ptr<StoryboardView> view;
};

} // namespace ProductionFixtures

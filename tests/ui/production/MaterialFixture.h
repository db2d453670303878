/*
 * Sets up a material page whose service answers come from two JSON members. The constructor
 * selects a workspace and registers handlers that read detail and models at each request, so a
 * changed member shows in the next load. open() then builds the view and returns once it has
 * loaded.
 */
#pragma once

// A material page on the fake service: the detail and the image models are answered from values
// the test changes between loads.

#include "ProductionFixtures.h"

#include "support/TestPageContext.h"

#include "ui/kit/page/PageModel.h"
#include "ui/production/MaterialDetailView.h"

#include <QTest>

#include <memory>

namespace ProductionFixtures {

class MaterialSetup final {
public:
    MaterialSetup() : fixture(QStringLiteral("T")), route(Screen::material, "p1", "e1", "m1")
    {
        selectWorkspace(fixture);
        detail = JSON::object({{"id", "m1"},
                               {"name", "林岚"},
                               {"type", "roles"},
                               {"description", "二十岁出头的女记者，短发，眼神坚定。"},
                               {"prompt", "短发女记者，雨夜街头"},
                               {"versions", JSON::array()}});
        models = JSON::object({{"list", JSON::array({JSON::object({{"id", "im1"}, {"name", "图片模型"}})})}});
        FakeService &service = fixture.service();
        // The handlers capture this, so the object must stay at its address while the service can
        // still call them.
        service.on("GET", QStringLiteral("workspace/materials/detail"),
                   [this](const RecordedRequest &) { return FakeReply::envelope(detail); });
        service.on("GET", QStringLiteral("models"), [this](const RecordedRequest &) { return FakeReply::envelope(models); });
        context = std::make_unique<TestPageContext>(&fixture.store());
    }

    // Builds and shows the page, then waits for its first load.
    MaterialDetailView &open()
    {
        view = std::make_unique<MaterialDetailView>(context->context(), route, nullptr, std::chrono::milliseconds(40));
        view->resize(760, 900);
        view->show();
        // open() returns a reference, so it cannot use QVERIFY, which returns nothing; a failed
        // load ends the program instead.
        if (!QTest::qWaitForWindowExposed(view.get()) ||
            !StoreFixture::waitFor([this] { return view->model()->loaded() && !view->model()->loading(); }))
            qFatal("the material page did not load");
        return *view;
    }

    // Members are destroyed in reverse order: the view goes first, then its context, then the
    // store they use.
    StoreFixture fixture;
    Route route;
    JSON detail;
    JSON models;
    std::unique_ptr<TestPageContext> context;
    std::unique_ptr<MaterialDetailView> view;
};

} // namespace ProductionFixtures

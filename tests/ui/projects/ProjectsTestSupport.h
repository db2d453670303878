#pragma once

#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"
#include "support/TestPageContext.h"

#include "store/AppStore.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/theme/Theme.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <memory>

// A signed-in store on the fake service with workspace "t1" selected (unless told otherwise),
// and a page context over it.
struct SignedIn {
    StoreFixture fixture{QStringLiteral("tok")};
    TestPageContext pages{&fixture.store()};

    explicit SignedIn(bool withWorkspace = true)
    {
        fixture.answerWorkspaceLoads();
        if (withWorkspace) {
            fixture.store().selectTeam(JSON::object({{"id", "t1"}, {"name", "Alpha"}}));
            StoreFixture::waitFor([this] { return fixture.store().teamID() == u"t1"; });
        }
    }
    AppStore &store() const { return fixture.store(); }
    FakeService &service() { return fixture.service(); }
    PageContext &context() { return pages.context(); }
};

class NoColorPreference final : public ColorSchemeDetector {
public:
    std::optional<bool> prefersDark() const override { return std::nullopt; }
};

// Saves light and dark pictures of a shown widget as <name>-light.png and <name>-dark.png in
// the test output folder; the page's corner shows the canvas of each mode.
inline bool saveScreenshots(QWidget *page, const QString &name)
{
    Theme theme(std::make_unique<NoColorPreference>());
    bool ok = true;
    for (const auto &[appearance, mode] : {std::pair{Appearance::light, "light"}, std::pair{Appearance::dark, "dark"}}) {
        theme.apply(appearance);
        QTest::qWait(50);
        const QImage shot = page->grab().toImage();
        ok = ok && shot.pixelColor(1, 1).rgb() == Brand::canvas.resolve(appearance == Appearance::dark).rgb();
        const QString path = QStringLiteral("%1/%2-%3.png").arg(TestEnvironment::outputDir(), name, QLatin1String(mode));
        ok = shot.save(path) && ok;
        qInfo("saved %s", qPrintable(path));
    }
    theme.apply(Appearance::light);
    return ok;
}

#include "AreaPages.h"

#include "core/Preferences.h"
#include "core/SingleInstance.h"
#include "ui/kit/controls/WindowForward.h"
#include "ui/shell/ApplicationSetup.h"
#include "ui/shell/MiravelApp.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    const std::unique_ptr<QApplication> app = ApplicationSetup::create(argc, argv);
    // Before the preferences, the session or the service are touched: a later copy only asks the
    // running one to come forward, and goes.
    SingleInstance instance(SingleInstance::placeFor(Preferences::defaultsFile()));
    std::unique_ptr<MiravelApp> miravel;
    QObject::connect(&instance, &SingleInstance::settled, [&](SingleInstance::Outcome outcome) {
        if (outcome == SingleInstance::Outcome::forwarded) {
            QCoreApplication::exit(0);
            return;
        }
        MiravelApp::Options options;
        options.pages = areaPages();
        miravel = std::make_unique<MiravelApp>(AppStore::standardDependencies(), std::move(options));
        QObject::connect(&instance, &SingleInstance::presentRequested, miravel.get(),
                         [window = miravel.get()] { WindowForward::bring(window->mainWindow()); });
        miravel->start();
    });
    instance.claim();
    const int status = QApplication::exec();
    // The application's windows and store go before the application object.
    miravel.reset();
    return status;
}

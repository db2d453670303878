#include "AreaPages.h"

#include "ui/shell/MiravelApp.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Shared GL contexts are not asked for: they would load the GL stack at every start, and the
    // captcha's web engine, which comes with its module only when the sheet opens, renders
    // without them.
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Miravel"));
    QApplication::setApplicationName(QStringLiteral("Miravel"));
    QApplication::setApplicationVersion(QStringLiteral(MIRAVEL_VERSION));

    MiravelApp::Options options;
    options.pages = areaPages();
    MiravelApp miravel(AppStore::standardDependencies(), std::move(options));
    miravel.start();
    return app.exec();
}

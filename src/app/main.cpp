#include "AreaPages.h"

#include "ui/shell/MiravelApp.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The captcha page may start web content after the application exists; it needs this set first.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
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

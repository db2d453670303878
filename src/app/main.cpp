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

    MiravelApp miravel(AppStore::standardDependencies());
    miravel.start();
    return app.exec();
}

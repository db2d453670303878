#include "AreaPages.h"

#include "ui/shell/ApplicationSetup.h"
#include "ui/shell/MiravelApp.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    const std::unique_ptr<QApplication> app = ApplicationSetup::create(argc, argv);
    MiravelApp::Options options;
    options.pages = areaPages();
    MiravelApp miravel(AppStore::standardDependencies(), std::move(options));
    miravel.start();
    return QApplication::exec();
}

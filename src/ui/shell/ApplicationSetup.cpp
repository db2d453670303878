#include "ui/shell/ApplicationSetup.h"

#include "ui/kit/access/AccessibleLineField.h"
#include "ui/kit/access/ReaderGate.h"
#include "ui/kit/controls/AccessibleScrollArea.h"
#include "ui/kit/controls/FocusKeeper.h"
#include "ui/shell/SessionBus.h"

#include <QApplication>

namespace ApplicationSetup {

std::unique_ptr<QApplication> create(int &argc, char **argv)
{
    SessionBus::askForNoneWhereThereIsNone();
    // Shared GL contexts are not asked for here: they would load the GL stack at every start. The
    // captcha's web engine, which needs them, sets them up when its module loads.
    QApplication::setOrganizationName(QStringLiteral("Miravel"));
    QApplication::setApplicationName(QStringLiteral("Miravel"));
    QApplication::setApplicationVersion(QStringLiteral(MIRAVEL_VERSION));
    auto app = std::make_unique<QApplication>(argc, argv);
    // A screen reader may ask for any scroll area of the process, those of Qt's dialogs included.
    AccessibleScrollArea::installForAll();
    AccessibleLineField::installForAll();
    // Whatever a client of the accessibility bus sends reaches the bridge only through the gate.
    ReaderGate::installWhenActive();
    // A control that disables, hides or rebuilds itself leaves the focus somewhere harmless.
    FocusKeeper::install();
    return app;
}

} // namespace ApplicationSetup

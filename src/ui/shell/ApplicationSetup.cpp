#include "ui/shell/ApplicationSetup.h"

#include "ui/kit/controls/AccessibleScrollArea.h"

#include <QApplication>
#include <QByteArray>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <sys/stat.h>
#endif

namespace {

// Where no session bus runs (a bare X server), the D-Bus libraries would start one of their own
// for the display ("autolaunch") that outlives the application. The process asks for no bus then,
// and what needs one (the colour-scheme portal, the keychain) reports it unavailable.
void askForNoBusWhereThereIsNone()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat found {};
    if (!runtime.isEmpty() && ::stat((runtime + "/bus").constData(), &found) == 0 && S_ISSOCK(found.st_mode))
        return; // the user's bus at its standard place, which the libraries find themselves
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
#endif
}

} // namespace

namespace ApplicationSetup {

std::unique_ptr<QApplication> create(int &argc, char **argv)
{
    askForNoBusWhereThereIsNone();
    // Shared GL contexts are not asked for here: they would load the GL stack at every start. The
    // captcha's web engine, which needs them, sets them up when its module loads.
    QApplication::setOrganizationName(QStringLiteral("Miravel"));
    QApplication::setApplicationName(QStringLiteral("Miravel"));
    QApplication::setApplicationVersion(QStringLiteral(MIRAVEL_VERSION));
    auto app = std::make_unique<QApplication>(argc, argv);
    // A screen reader may ask for any scroll area of the process, those of Qt's dialogs included.
    AccessibleScrollArea::installForAll();
    return app;
}

} // namespace ApplicationSetup

#include "Preferences.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace Preferences {

std::unique_ptr<QSettings> defaults()
{
    // The application names its organisation at start-up; a test names its own.
    if (QCoreApplication::organizationName().isEmpty())
        return std::make_unique<QSettings>(QStringLiteral("Miravel"), QStringLiteral("Miravel"));
    return std::make_unique<QSettings>();
}

QString defaultsFile()
{
    QString organization = QCoreApplication::organizationName();
    QString application = QCoreApplication::applicationName();
    if (organization.isEmpty()) {
        organization = QStringLiteral("Miravel");
        application = QStringLiteral("Miravel");
    }
    // Where QSettings keeps a user's native-format settings on this platform.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + organization + u'/'
           + application + QStringLiteral(".conf");
}

} // namespace Preferences

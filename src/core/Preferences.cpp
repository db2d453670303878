#include "Preferences.h"

#include <QCoreApplication>

namespace Preferences {

std::unique_ptr<QSettings> defaults()
{
    // The application names its organisation at start-up; a test names its own.
    if (QCoreApplication::organizationName().isEmpty())
        return std::make_unique<QSettings>(QStringLiteral("Miravel"), QStringLiteral("Miravel"));
    return std::make_unique<QSettings>();
}

} // namespace Preferences

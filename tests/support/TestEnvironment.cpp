/*
 * Redirects the home, XDG and temporary folders of the process into one temporary directory
 * through environment variables, so it has to be constructed before anything reads them.
 */
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

TestEnvironment::TestEnvironment()
{
    const QString root = m_dir.path();
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "XDG_DOWNLOAD_DIR", "TMPDIR"}) {
        // The folder is the variable's name in lower case: XDG_CACHE_HOME points to xdg_cache_home
        // under the root. The paths spelled out for user-dirs.dirs and downloads() depend on this.
        const QString path = root + u'/' + QString::fromLatin1(name).toLower();
        QDir().mkpath(path);
        qputenv(name, path.toUtf8());
    }
    // The Downloads folder of the test user.
    QDir().mkpath(downloads());
    QFile dirs(root + QStringLiteral("/xdg_config_home/user-dirs.dirs"));
    if (dirs.open(QIODevice::WriteOnly))
        dirs.write("XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
    // A platform chosen by the caller wins over the offscreen default.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("MiravelTest"));
    QCoreApplication::setApplicationName(QStringLiteral("MiravelTest"));
}

TestEnvironment::~TestEnvironment() = default;

QString TestEnvironment::downloads() const
{
    return m_dir.path() + QStringLiteral("/home/Downloads");
}

QString TestEnvironment::outputDir()
{
    QString dir = qEnvironmentVariable("MIRAVEL_TEST_OUTPUT");
    // While an environment exists, TMPDIR puts this fallback inside its temporary directory, and
    // the output is removed with it.
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/miravel-test-output");
    QDir().mkpath(dir);
    return dir;
}

void TestEnvironment::settleLayouts()
{
    // Handling one event may post the next, so a chain up to ten passes deep is followed.
    for (int pass = 0; pass < 10; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

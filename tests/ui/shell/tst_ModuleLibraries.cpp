// labels: web media
#include "support/AppTestMain.h"

#include "ui/kit/media/ModuleLoader.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTest>

// A module loaded while the process stands in a folder holding a copy of one of the module's own
// libraries takes the system's library, never the copy: its run path has no entry that stands for
// the current folder.
class tst_ModuleLibraries final : public QObject {
    Q_OBJECT

private slots:
    void loadingIgnoresLibrariesInTheCurrentFolder_data();
    void loadingIgnoresLibrariesInTheCurrentFolder();
};

namespace {

// The files mapped into this process whose path begins with `folder`.
QStringList mappedFrom(const QString &folder)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(cannot read /proc/self/maps)")};
    QStringList found;
    const QString prefix = folder + u'/';
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromLocal8Bit(line.mid(slash));
        if (path.startsWith(prefix) && !found.contains(path))
            found << path;
    }
    return found;
}

} // namespace

void tst_ModuleLibraries::loadingIgnoresLibrariesInTheCurrentFolder_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("library");
    // A library each module brings and the binary does not, so it is looked up when the module
    // loads, not before.
    QTest::newRow("captcha") << "miravel_captcha" << "libQt6WebEngineWidgets.so.6";
    QTest::newRow("player") << "miravel_player" << "libQt6MultimediaWidgets.so.6";
}

void tst_ModuleLibraries::loadingIgnoresLibrariesInTheCurrentFolder()
{
    QFETCH(QString, module);
    QFETCH(QString, library);
    const QString system = QDir(QLibraryInfo::path(QLibraryInfo::LibrariesPath)).filePath(library);
    QVERIFY2(QFile::exists(system), qPrintable(system));
    QVERIFY2(mappedFrom(QFileInfo(system).absolutePath()).filter(library).isEmpty(),
             "the library is loaded before its module");

    QTemporaryDir planted;
    QVERIFY(planted.isValid());
    const QString folder = QFileInfo(planted.path()).canonicalFilePath();
    QVERIFY(QFile::copy(system, QDir(folder).filePath(library)));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder));
    QString error;
    QObject *root = ModuleLoader::instance(module, &error);
    QDir::setCurrent(before);

    QVERIFY2(root, qPrintable(error));
    const QStringList fromPlanted = mappedFrom(folder);
    QVERIFY2(fromPlanted.isEmpty(), qPrintable(fromPlanted.join(u", ")));
    QVERIFY2(!mappedFrom(QFileInfo(system).absolutePath()).filter(library).isEmpty(),
             "the module does not bring the library");
}

MIRAVEL_APP_TEST_MAIN(tst_ModuleLibraries)

#include "tst_ModuleLibraries.moc"

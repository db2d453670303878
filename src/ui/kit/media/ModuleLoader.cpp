/*
 * Turns a module name into an ordered list of paths and returns the root object of the first one
 * that loads; a file that fails to load leaves its error text and the search goes on.
 */
#include "ui/kit/media/ModuleLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QPluginLoader>

namespace ModuleLoader {

namespace {

QStringList candidates(const QString &name)
{
    if (name.contains(u'/'))
        return {name};
    QStringList files;
    for (const QString &folder : searchPaths()) {
        const QString base = QDir(folder).filePath(name);
        files << base;
        // "player" is tried as written, then as "player.so".
        if (!QLibrary::isLibrary(base))
            files << base + QStringLiteral(".so");
    }
    return files;
}

} // namespace

QStringList searchPaths()
{
    const QString binary = QCoreApplication::applicationDirPath();
    return {QDir::cleanPath(binary + QStringLiteral("/../lib/miravel")), binary};
}

QObject *instance(const QString &name, QString *error)
{
    QString last = QStringLiteral("module %1 not found").arg(name);
    for (const QString &file : candidates(name)) {
        if (!QFileInfo::exists(file))
            continue;
        // Destroying a QPluginLoader does not unload the library, so root outlives this local.
        QPluginLoader loader(file);
        if (QObject *root = loader.instance())
            return root;
        last = loader.errorString();
    }
    if (error)
        *error = last;
    return nullptr;
}

} // namespace ModuleLoader

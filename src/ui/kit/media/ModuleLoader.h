#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Finds and loads the application's optional modules (the parts that bring heavy libraries with
// them), so that they are mapped only when first needed. A module is looked for relative to the
// binary only, in the build tree as once installed: in ../lib/miravel, then next to the binary.
namespace ModuleLoader {

// The folders searched, in order.
QStringList searchPaths();

// The module's root object, or null when no loadable module of that name is found; `error`
// then says why. A name with a folder is taken as it is. Loaded modules stay loaded.
QObject *instance(const QString &name, QString *error = nullptr);

} // namespace ModuleLoader

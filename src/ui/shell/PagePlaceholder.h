#pragma once

#include <QString>

class QWidget;

// The stand-in of a page: a centred EmptyState with the page's title and the folder symbol.
namespace PagePlaceholder {

QWidget *make(const QString &title, QWidget *parent);

} // namespace PagePlaceholder

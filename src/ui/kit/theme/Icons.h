#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// Symbols by their system-symbol names ("checkmark", "photo.on.rectangle", …), drawn from our
// own single-colour SVG icons and tinted with the colour asked for.
namespace Icons {

bool exists(const QString &name);
// An icon of size x size logical pixels; a null icon for an unknown name.
QIcon symbol(const QString &name, const QColor &color, int size);
// The same with a separate tint for the disabled state (a button's muted text).
QIcon symbol(const QString &name, const QColor &color, const QColor &disabledColor, int size);
QPixmap pixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio = 0);

} // namespace Icons

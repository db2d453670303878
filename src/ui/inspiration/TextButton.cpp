/*
 * Makes a push button ready to be placed and connected: code can find it by its object name, and a
 * given parent owns it.
 */
#include "ui/inspiration/TextButton.h"

#include "ui/kit/theme/Tone.h"

#include <QPushButton>

namespace TextButton {

QPushButton *make(const QString &title, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    Tones::apply(button, Tone::green);
    button->setProperty("kitButton", QStringLiteral("link"));
    return button;
}

} // namespace TextButton

#pragma once

class QPushButton;
class QString;
class QWidget;

// A text action of the inspiration area: flat, green, in the kit's link look.
namespace TextButton {

QPushButton *make(const QString &title, const QString &name, QWidget *parent);

} // namespace TextButton

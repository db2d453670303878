#pragma once

#include <QPushButton>

// The one button that adds something: a "+" in the canvas colour on the green accent. Without a
// title it is a 40-point circle (the accessible name says what it adds); with one, a capsule of
// the kit's button height holding "+" and the title.
class AddButton final : public QPushButton {
    Q_OBJECT
public:
    AddButton(const QString &title, const QString &accessibleName, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

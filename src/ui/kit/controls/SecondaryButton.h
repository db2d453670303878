#pragma once

#include <QPushButton>

// The outlined secondary button. Connect to clicked() for its action.
class SecondaryButton final : public QPushButton {
    Q_OBJECT
public:
    explicit SecondaryButton(const QString &title, bool fullWidth = false, QWidget *parent = nullptr);
};

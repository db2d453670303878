#pragma once

#include <QPushButton>

// The primary filled button, optionally led by a symbol. Connect to clicked() for its action.
class ActionButton final : public QPushButton {
    Q_OBJECT
public:
    explicit ActionButton(const QString &title, const QString &systemImage = {}, bool fullWidth = false,
                          QWidget *parent = nullptr);

    QString systemImage() const { return m_systemImage; }

private:
    QString m_systemImage;
};

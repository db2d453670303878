#pragma once

#include <QAbstractButton>

// The profile page's full-width sign-out button: the symbol and "退出登录" in muted type,
// centred on a rounded panel.
class SignOutButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit SignOutButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

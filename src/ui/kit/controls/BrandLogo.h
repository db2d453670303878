#pragma once

#include <QWidget>

// The product mark, optionally followed by the product name; read as "Miravel" by screen readers.
class BrandLogo final : public QWidget {
    Q_OBJECT
public:
    explicit BrandLogo(bool showName = true, qreal size = 32, QWidget *parent = nullptr);

    bool showName() const { return m_showName; }
    qreal logoSize() const { return m_size; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont nameFont() const;

    bool m_showName;
    qreal m_size;
};

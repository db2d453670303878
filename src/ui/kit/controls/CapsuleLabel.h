#pragma once

#include "ui/kit/controls/ShapedLine.h"
#include "ui/kit/theme/BrandColor.h"

#include <QWidget>

#include <memory>

// A short text on a capsule of its own colour at low opacity: the body of Pill and StatusBadge.
class CapsuleLabel : public QWidget {
    Q_OBJECT
public:
    CapsuleLabel(const QString &text, BrandColor color, QMargins padding, QFont font, QWidget *parent);

    QString text() const { return m_text; }
    BrandColor color() const { return m_color; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void setText(const QString &text);
    void setColor(BrandColor color);
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_text;
    BrandColor m_color;
    QMargins m_padding;
    std::unique_ptr<ShapedLine> m_shaped; // the text as painted, once painted
};

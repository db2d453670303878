#pragma once

#include <QString>
#include <QWidget>

// The available balance in large green type followed by its small muted unit, both on one
// baseline. The amount keeps one line: when the width offered is too small its type shrinks, at
// most to half its size, and only then is it cut short with "…".
class PointsAmountLabel final : public QWidget {
    Q_OBJECT
public:
    explicit PointsAmountLabel(QWidget *parent = nullptr);

    // The type size of an amount text before fitting: large for up to 10 characters, smaller
    // for longer texts.
    static int basePixelSize(const QString &amount);

    void setAmount(const QString &amount);
    QString amount() const { return m_amount; }
    // The type size the amount is drawn at in a width.
    int fittedPixelSize(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont amountFont(int pixelSize) const;
    int unitWidth() const;

    QString m_amount;
};

#pragma once

#include <QFrame>

// The profile page's container look: a panel-coloured shape with rounded corners and a
// hairline in the border colour.
class ProfilePanel final : public QFrame {
    Q_OBJECT
public:
    explicit ProfilePanel(qreal radius, QWidget *parent = nullptr);

    // Draws that look into a rectangle of any widget.
    static void paint(QWidget *widget, const QRectF &rect, qreal radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
};

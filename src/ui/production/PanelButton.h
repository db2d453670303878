#pragma once

#include <QAbstractButton>

class QBoxLayout;

// A plain button drawn as a panel-coloured rounded rectangle, optionally outlined, whose label
// is whatever the caller lays out in content(). Hover and keyboard focus tint it.
class PanelButton final : public QAbstractButton {
    Q_OBJECT
public:
    PanelButton(Qt::Orientation orientation, int radius, bool outlined, QWidget *parent = nullptr);

    QBoxLayout *content() const { return m_layout; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QBoxLayout *m_layout;
    int m_radius;
    bool m_outlined;
    bool m_hovered = false;
};

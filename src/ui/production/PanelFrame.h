#pragma once

#include <QFrame>

// A panel-coloured rounded rectangle, optionally outlined, behind an editor or a group of rows.
class PanelFrame final : public QFrame {
    Q_OBJECT
public:
    PanelFrame(int radius, bool outlined, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_radius;
    bool m_outlined;
};

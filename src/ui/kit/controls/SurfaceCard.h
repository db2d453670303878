#pragma once

#include <QFrame>

class QVBoxLayout;

// A panel-coloured rounded card with a hairline; content goes into content(), stacked
// vertically with the given spacing inside 16 of padding.
class SurfaceCard final : public QFrame {
    Q_OBJECT
public:
    explicit SurfaceCard(int spacing = 12, QWidget *parent = nullptr);

    QVBoxLayout *content() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout;
};

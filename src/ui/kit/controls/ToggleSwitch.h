#pragma once

#include <QAbstractButton>

// The kit's on/off control: a capsule track with a round knob at the trailing end while on,
// after an optional label that takes clicks too. Drawn from the Brand colours in both
// appearances; assistive technologies meet a check box named by the label, checked or not.
class ToggleSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    // The track's size: the design's 36×20 beside text of the design's size, grown as the text is.
    static QSize trackSize();

    explicit ToggleSwitch(const QString &text = QString(), QWidget *parent = nullptr);

    // The track in the widget's coordinates: at the trailing edge, centred vertically.
    QRect trackRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool m_hovered = false;
};

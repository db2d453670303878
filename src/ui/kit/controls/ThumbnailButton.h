/*
 * Declares a button that owns a picture widget and forwards addresses to it, while layout asks the
 * button itself for a height that follows its width.
 */
#pragma once

#include "ui/kit/controls/Thumbnail.h"

#include <QAbstractButton>

class ImageLoader;

// A remote picture that can be pressed, clipped to rounded corners, keeping its ratio.
class ThumbnailButton final : public QAbstractButton {
    Q_OBJECT
public:
    ThumbnailButton(ImageLoader *loader, qreal ratio, bool detail, Thumbnail::ContentMode mode,
                    QWidget *parent = nullptr);

    Thumbnail *thumbnail() const { return m_thumbnail; }
    // Also sets the cursor: a pointing hand with an address, an arrow without one.
    void setUrl(const QString &url);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Must run after anything that changes the size or the focus.
    void place();

    Thumbnail *m_thumbnail;
    // Set once in the constructor and used as a divisor by heightForWidth().
    qreal m_ratio;
};

#pragma once

#include "core/JSON.h"

#include <QAbstractButton>

class ImageLoader;
class QLabel;
class Thumbnail;

// A selectable tile of a reference material: a square thumbnail of its main version with a
// selection mark, its name (at most two lines) and its kind, or "暂无图片" without a picture.
class MaterialCard final : public QAbstractButton {
    Q_OBJECT
public:
    MaterialCard(const JSON &material, ImageLoader *loader, QWidget *parent = nullptr);

    QString materialId() const { return m_id; }
    QString nameText() const;
    QString captionText() const;
    void setChosen(bool chosen);
    bool chosen() const { return isChecked(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateMark();
    void paintOutline();

    QString m_id;
    Thumbnail *m_thumbnail;
    QLabel *m_mark;
    QWidget *m_text;
    QWidget *m_outline; // drawn above the picture: rounded corners and the border
};

#pragma once

#include <QPointer>
#include <QWidget>

// Holds one widget at a fixed width-to-height ratio, as large as fits and centred.
class AspectBox final : public QWidget {
    Q_OBJECT
public:
    explicit AspectBox(qreal ratio, QWidget *content = nullptr, QWidget *parent = nullptr);

    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    void setRatio(qreal ratio);
    qreal ratio() const { return m_ratio; }
    // The rectangle the content takes in a box of the given size.
    static QRect fitted(QSize box, qreal ratio);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    qreal m_ratio;
    QPointer<QWidget> m_content;
};

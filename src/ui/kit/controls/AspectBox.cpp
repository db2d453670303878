/*
 * Keeps one child widget centred at a set width-to-height ratio. New content, a new ratio and a
 * resize all end in place(), which gives the child the rectangle fitted() works out, while
 * heightForWidth() tells a parent layout the height that matches a width.
 */
#include "ui/kit/controls/AspectBox.h"

#include <QResizeEvent>

AspectBox::AspectBox(qreal ratio, QWidget *content, QWidget *parent)
    : QWidget(parent), m_ratio(ratio > 0 ? ratio : 1)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setContent(content);
}

void AspectBox::setContent(QWidget *content)
{
    if (m_content == content)
        return;
    // The box owns its content, so the widget it held is deleted here and pointers to it kept
    // elsewhere dangle.
    delete m_content;
    m_content = content;
    if (content) {
        content->setParent(this);
        content->show();
        place();
    }
}

void AspectBox::setRatio(qreal ratio)
{
    m_ratio = ratio > 0 ? ratio : 1;
    updateGeometry();
    place();
}

QRect AspectBox::fitted(QSize box, qreal ratio)
{
    QSizeF size(ratio > 0 ? ratio : 1, 1);
    // In a 200 by 100 box with ratio 1, the size grows to 100 by 100 and lands at x 50, y 0.
    size.scale(QSizeF(box), Qt::KeepAspectRatio);
    const QSize whole = size.toSize();
    return QRect(QPoint((box.width() - whole.width()) / 2, (box.height() - whole.height()) / 2), whole);
}

int AspectBox::heightForWidth(int width) const
{
    return qRound(width / m_ratio);
}

QSize AspectBox::sizeHint() const
{
    const int width = m_content ? qMax(m_content->sizeHint().width(), 1) : 160;
    return {width, heightForWidth(width)};
}

void AspectBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void AspectBox::place()
{
    if (m_content)
        m_content->setGeometry(fitted(size(), m_ratio));
}

#include "ui/kit/controls/ReadableWidth.h"

#include <QEvent>
#include <QResizeEvent>

ReadableWidth::ReadableWidth(int maximumWidth, QWidget *content, QWidget *parent)
    : QWidget(parent), m_maximumWidth(maximumWidth)
{
    // A scroll area asks a content without a layout through its size policy whether the height
    // follows the width; without the flag it squeezes such a content into its view instead of
    // scrolling. heightForWidth() answers for a content whose height does not follow its width.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setContent(content);
}

void ReadableWidth::setContent(QWidget *content)
{
    if (m_content == content)
        return;
    delete m_content;
    m_content = content;
    if (content) {
        content->setParent(this);
        content->show();
    }
    updateGeometry();
    place();
}

bool ReadableWidth::hasHeightForWidth() const
{
    return m_content && m_content->hasHeightForWidth();
}

int ReadableWidth::heightForWidth(int width) const
{
    if (!m_content)
        return 0;
    if (!m_content->hasHeightForWidth())
        return m_content->minimumSizeHint().expandedTo(m_content->minimumSize()).height();
    return m_content->heightForWidth(qMin(width, m_maximumWidth));
}

QSize ReadableWidth::sizeHint() const
{
    if (!m_content)
        return {};
    const QSize hint = m_content->sizeHint();
    return {qMin(hint.width(), m_maximumWidth), hint.height()};
}

QSize ReadableWidth::minimumSizeHint() const
{
    if (!m_content)
        return {};
    const QSize minimum = m_content->minimumSizeHint().expandedTo(m_content->minimumSize());
    return {qMin(minimum.width(), m_maximumWidth), minimum.height()};
}

void ReadableWidth::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

bool ReadableWidth::event(QEvent *event)
{
    // The content asked for a new size: pass it on to whoever lays us out.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}

void ReadableWidth::place()
{
    if (!m_content)
        return;
    const int width = qMin(this->width(), m_maximumWidth);
    m_content->setGeometry((this->width() - width) / 2, 0, width, height());
}

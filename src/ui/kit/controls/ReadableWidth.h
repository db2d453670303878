#pragma once

#include <QPointer>
#include <QWidget>

// Holds a page's content at most a given width wide, centred in whatever width is offered.
class ReadableWidth final : public QWidget {
    Q_OBJECT
public:
    // The widest a page's column of text and controls grows.
    static constexpr int pageColumnWidth = 960;

    explicit ReadableWidth(int maximumWidth, QWidget *content = nullptr, QWidget *parent = nullptr);

    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    int maximumContentWidth() const { return m_maximumWidth; }

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void place();

    int m_maximumWidth;
    QPointer<QWidget> m_content;
};

#pragma once

#include <QScrollArea>

// The vertically scrolling body of a page: no frame, over what holds it, content as wide as the
// view. The thin kit bar lies over the page's right margin instead of taking room from the
// content, so content keeps its width and place whether or not it scrolls; with nothing to
// scroll the bar is disabled, which the kit draws without a handle. It takes no focus itself.
class PageScroll final : public QScrollArea {
    Q_OBJECT
public:
    explicit PageScroll(QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void overlayBar();
};

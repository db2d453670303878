#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// The title bar of a sheet: the title at the leading edge and "关闭" at the trailing edge, with
// a hairline along the bottom. The button and Escape call `close`.
class SheetHeader final : public QWidget {
    Q_OBJECT
public:
    SheetHeader(const QString &title, std::function<void()> close, QWidget *parent = nullptr);

    QString title() const;
    QPushButton *closeButton() const { return m_closeButton; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> m_close;
    QLabel *m_title;
    QPushButton *m_closeButton;
};

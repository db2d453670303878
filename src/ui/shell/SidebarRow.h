#pragma once

#include <QAbstractButton>

#include <functional>

// One row of the sidebar: a symbol and a one-line title on a rounded highlight. The whole row
// takes clicks; it fills with the selection colour when selected and the hover colour under
// the pointer. Selected rows read as checked to assistive technology.
class SidebarRow final : public QAbstractButton {
    Q_OBJECT
public:
    // At the design's text size; the row grows with larger text.
    static constexpr int rowHeight = 30;

    SidebarRow(const QString &title, const QString &icon, bool selected, std::function<void()> action,
               QWidget *parent = nullptr);

    QString title() const { return text(); }
    QString icon() const { return m_icon; }
    bool selected() const { return isChecked(); }
    void setSelected(bool selected);
    bool hovering() const { return m_hovering; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // Clicking never changes the selected state; the sidebar decides it.
    void nextCheckState() override {}

private:
    QString m_icon;
    bool m_hovering = false;
};

#pragma once

#include "ui/kit/controls/ShapedLine.h"

#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

// Wrapped text shown on at most a given number of lines; the last shown line ends in "…" when
// text is left over, and the whole text is then the tooltip.
class ElidedLabel final : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = {}, int maximumLines = 1, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setMaximumLines(int lines);
    int maximumLines() const { return m_maximumLines; }
    void setAlignment(Qt::Alignment alignment);

    // The lines drawn at a width.
    QStringList lines(int width, bool *elided = nullptr) const;
    bool isElided(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The lines at one width: layouts ask for the height at the width they then give, and
    // painting and the tooltip ask again, so the last width's lines are kept.
    struct Wrapped {
        int width = -1;
        QStringList lines;
        bool elided = false;
        std::vector<std::unique_ptr<ShapedLine>> shaped; // the lines as painted, once painted
    };

    const Wrapped &wrapped(int width) const;
    QStringList layOut(int width, bool *elided) const;
    void textChanged();

    mutable Wrapped m_wrapped;
    QString m_text;
    int m_maximumLines;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};

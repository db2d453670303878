/*
 * Wraps a text to a width, cuts it at a maximum number of lines and paints the result. Height,
 * tooltip and painting all go through wrapped(), which keeps the outcome of layOut() for the last
 * width asked for. A change of text, line limit or font goes through textChanged(), which empties
 * that cache first, so new state must be stored before it is called.
 */
#include "ui/kit/controls/ElidedLabel.h"

#include "ui/kit/controls/PlainText.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

ElidedLabel::ElidedLabel(const QString &text, int maximumLines, QWidget *parent)
    : QWidget(parent), m_text(text), m_maximumLines(qMax(1, maximumLines))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    textChanged();
}

void ElidedLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    textChanged();
}

void ElidedLabel::setMaximumLines(int lines)
{
    m_maximumLines = qMax(1, lines);
    textChanged();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    // Alignment is applied while painting, so the wrapped lines stay valid.
    update();
}

QStringList ElidedLabel::lines(int width, bool *elided) const
{
    const Wrapped &at = wrapped(width);
    if (elided)
        *elided = at.elided;
    return at.lines;
}

// The reference is to the single cached entry: a call with another width overwrites what it shows.
const ElidedLabel::Wrapped &ElidedLabel::wrapped(int width) const
{
    if (m_wrapped.width != width) {
        m_wrapped.lines = layOut(width, &m_wrapped.elided);
        m_wrapped.width = width;
        // These were shaped from the previous lines; paintEvent() fills the list again when it
        // finds it empty.
        m_wrapped.shaped.clear();
    }
    return m_wrapped;
}

QStringList ElidedLabel::layOut(int width, bool *elided) const
{
    *elided = false;
    QStringList result;
    if (m_text.isEmpty() || width <= 0)
        return result;
    const QFontMetrics metrics(font());
    // Hard line breaks end a line; each paragraph wraps at word boundaries (anywhere for CJK).
    const QString text = QString(m_text).replace(u'\n', QChar::LineSeparator);
    // Separators become spaces because a part may span several paragraphs but is shown on one
    // line.
    const auto plain = [](QString part) { return part.replace(QChar::LineSeparator, u' ').trimmed(); };
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const QString shown = plain(text.mid(line.textStart(), line.textLength()));
        const bool more = line.textStart() + line.textLength() < text.size();
        // With a limit of 3, the first two lines are taken as they are, and the third only when no
        // text follows it.
        if (result.size() < m_maximumLines - 1 || !more) {
            result << shown;
            continue;
        }
        // The last allowed line with text left over: fill it and end in an ellipsis.
        const QString rest = plain(text.mid(line.textStart()));
        // Eliding the whole remainder, not just this line's words, lets the last line fill up to
        // the edge, even mid-word.
        QString last = metrics.elidedText(rest, Qt::ElideRight, width);
        // The remainder can fit uncut when a hard break ended the line: "a\nb" on one line gives
        // "a b". The ellipsis is then added by hand to the line itself, giving "a…", shortened
        // until both fit.
        if (last == rest) {
            QString cut = shown;
            // A character stored as a surrogate pair is removed whole, as half of one is not valid
            // text.
            while (!cut.isEmpty() && metrics.horizontalAdvance(cut + u'…') > width)
                cut.chop(cut.size() >= 2 && cut.back().isLowSurrogate() ? 2 : 1);
            last = cut + u'…';
        }
        result << last;
        *elided = true;
        break;
    }
    layout.endLayout();
    return result;
}

bool ElidedLabel::isElided(int width) const
{
    return wrapped(width).elided;
}

int ElidedLabel::heightForWidth(int width) const
{
    const QFontMetrics metrics(font());
    // An empty text still takes the height of one line, so the layout does not jump when text
    // arrives.
    const int count = qMax<int>(1, wrapped(width).lines.size());
    return count * metrics.lineSpacing();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int natural = metrics.horizontalAdvance(m_text.section(u'\n', 0, 0)) + 1;
    // A long first paragraph asks for 320 at most and wraps from there; a text measuring 99 asks
    // for 100.
    const int width = qMin(natural, 320);
    return {width, heightForWidth(width)};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("…")) * 2, metrics.lineSpacing()};
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const int spacing = QFontMetrics(font()).lineSpacing();
    const Wrapped &at = wrapped(width());
    if (at.shaped.empty()) {
        // Shaped on the first paint after a change and reused by later ones.
        for (const QString &line : at.lines)
            m_wrapped.shaped.push_back(std::make_unique<ShapedLine>(line, font(), this, layoutDirection()));
    }
    int y = 0;
    for (const auto &line : at.shaped) {
        line->draw(painter, QRect(0, y, width(), spacing), m_alignment | Qt::AlignVCenter);
        y += spacing;
    }
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Whether text is cut depends on the width, so the tooltip is decided anew at each resize.
    PlainText::setToolTip(this, isElided(width()) ? m_text : QString());
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new font changes where lines break; a new direction leaves the lines alone and only needs
    // them shaped again.
    if (event->type() == QEvent::FontChange)
        textChanged();
    else if (event->type() == QEvent::LayoutDirectionChange)
        m_wrapped.shaped.clear();
}

void ElidedLabel::textChanged()
{
    // Must come first: isElided() below would otherwise answer from the old text's lines.
    m_wrapped = {};
    setAccessibleName(m_text);
    PlainText::setToolTip(this, isElided(width()) ? m_text : QString());
    updateGeometry();
    update();
}

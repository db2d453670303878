#include "ui/kit/access/TextAdvances.h"

#include "core/Graphemes.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace {

// The text is laid out in stretches of this many characters: a place inside a stretch is found by
// walking the stretch alone, so the whole text costs one pass instead of one per character.
constexpr qsizetype stretchCharacters = 64;

// How much nearer (or further) two neighbours stand when laid out together than apart: the
// kerning a cut between two stretches would otherwise lose.
qreal pairAdjustment(const QFontMetricsF &metrics, QStringView first, QStringView second)
{
    return metrics.horizontalAdvance(first.toString() + second.toString())
           - metrics.horizontalAdvance(first.toString()) - metrics.horizontalAdvance(second.toString());
}

// The caret places at every offset of one stretch, laid out as a field lays out its text.
QList<qreal> caretsOf(QStringView stretch, const QFont &font)
{
    QTextLayout layout(stretch.toString(), font);
    QTextOption option;
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    // Every stretch runs the way the line does, whatever script it starts with.
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    QList<qreal> carets;
    carets.reserve(stretch.size() + 1);
    for (qsizetype offset = 0; offset <= stretch.size(); ++offset)
        carets << line.cursorToX(int(offset));
    return carets;
}

} // namespace

TextAdvances::TextAdvances(const QString &text, const QFont &font) : m_text(text), m_font(font)
{
    m_edges.resize(text.size());
    m_carets.resize(text.size() + 1);
    const QList<qsizetype> ends = Graphemes::ends(text);
    const QFontMetricsF metrics(font);
    qreal base = 0;
    qsizetype lastStart = -1; // where the last character of the previous stretch starts
    qsizetype start = 0;
    for (qsizetype first = 0; first < ends.size(); first += stretchCharacters) {
        const qsizetype last = std::min<qsizetype>(first + stretchCharacters, ends.size());
        const qsizetype stretchEnd = ends[last - 1];
        if (lastStart >= 0) {
            const QStringView whole(text);
            base += pairAdjustment(metrics, whole.sliced(lastStart, start - lastStart),
                                   whole.sliced(start, ends[first] - start));
            // The adjustment is the earlier character's: the later one starts where it ends.
            for (qsizetype unit = lastStart; unit < start; ++unit)
                m_edges[unit].right = std::max(m_edges[unit].left, base);
        }
        const QList<qreal> carets = caretsOf(QStringView(text).sliced(start, stretchEnd - start), font);
        for (qsizetype offset = 0; offset < carets.size(); ++offset)
            m_carets[start + offset] = base + carets[offset];
        qsizetype from = start;
        for (qsizetype i = first; i < last; ++i) {
            const qreal a = m_carets[from];
            const qreal b = m_carets[ends[i]];
            for (qsizetype unit = from; unit < ends[i]; ++unit)
                m_edges[unit] = {std::min(a, b), std::max(a, b)};
            lastStart = from;
            from = ends[i];
        }
        base += carets.last();
        start = stretchEnd;
    }
}

bool TextAdvances::measures(const QString &text, const QFont &font) const
{
    return m_text == text && m_font == font;
}

TextAdvances::Edges TextAdvances::character(int offset) const
{
    if (offset < 0 || offset >= size())
        return {};
    return m_edges[offset];
}

qreal TextAdvances::caret(int offset) const
{
    return m_carets[std::clamp(offset, 0, size())];
}

#include "core/TextPieces.h"

#include "core/Graphemes.h"

#include <QList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace TextPieces {

namespace {

char32_t codePointAt(QStringView text, qsizetype i)
{
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[i], text[i + 1]);
    return text[i].unicode();
}

struct Span {
    qsizetype start;
    qsizetype end;
};

// Words and sentences as Qt's boundary finder cuts them; of the word cuts only those that are
// words (they begin with a letter, a digit or an ideograph), not the spaces and marks between.
QList<Span> finderSpans(QStringView text, QTextBoundaryFinder::BoundaryType type)
{
    QList<Span> spans;
    QTextBoundaryFinder finder(type, text.data(), text.size());
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > start; end = finder.toNextBoundary()) {
        if (type != QTextBoundaryFinder::Word || QChar::isLetterOrNumber(codePointAt(text, start)))
            spans.append({start, end});
        start = end;
    }
    return spans;
}

// Lines end after their line feed, as a reader reads them; the text after the last one is a line
// too, empty when the text ends with one.
QList<Span> lineSpans(QStringView text)
{
    QList<Span> spans;
    qsizetype start = 0;
    for (qsizetype feed = text.indexOf(u'\n'); feed >= 0; feed = text.indexOf(u'\n', start)) {
        spans.append({start, feed + 1});
        start = feed + 1;
    }
    spans.append({start, text.size()});
    return spans;
}

QList<Span> characterSpans(QStringView text)
{
    QList<Span> spans;
    qsizetype start = 0;
    for (qsizetype end : Graphemes::ends(text)) {
        spans.append({start, end});
        start = end;
    }
    return spans;
}

QList<Span> spansOf(QStringView text, Unit unit)
{
    switch (unit) {
    case Unit::character:
        return characterSpans(text);
    case Unit::word:
        return finderSpans(text, QTextBoundaryFinder::Word);
    case Unit::sentence:
        return finderSpans(text, QTextBoundaryFinder::Sentence);
    case Unit::line:
    case Unit::paragraph:
        return lineSpans(text);
    case Unit::whole:
        return {{0, text.size()}};
    }
    return {};
}

Piece pieceOf(QStringView text, Span span)
{
    return {text.sliced(span.start, span.end - span.start).toString(), int(span.start), int(span.end)};
}

Piece nothingAt(qsizetype offset)
{
    return {QString(), int(offset), int(offset)};
}

// The index of the span holding the offset, or that the offset just ends; -1 for none.
qsizetype indexAt(const QList<Span> &spans, qsizetype offset)
{
    const auto holding = std::find_if(spans.cbegin(), spans.cend(),
                                      [offset](const Span &span) { return span.start <= offset && offset < span.end; });
    if (holding != spans.cend())
        return holding - spans.cbegin();
    const auto ending = std::find_if(spans.cbegin(), spans.cend(), [offset](const Span &span) {
        return span.end == offset && span.end > span.start;
    });
    return ending != spans.cend() ? ending - spans.cbegin() : -1;
}

} // namespace

int clamped(QStringView text, int offset)
{
    if (offset == -1)
        return int(text.size());
    return int(std::clamp<qsizetype>(offset, 0, text.size()));
}

Piece at(QStringView text, int offset, Unit unit)
{
    const qsizetype place = clamped(text, offset);
    // A character is the one that starts at the offset: at the end there is none.
    if (unit == Unit::character && place == text.size())
        return nothingAt(place);
    const QList<Span> spans = spansOf(text, unit);
    const qsizetype index = indexAt(spans, place);
    return index >= 0 ? pieceOf(text, spans[index]) : nothingAt(place);
}

Piece before(QStringView text, int offset, Unit unit)
{
    const qsizetype place = clamped(text, offset);
    const QList<Span> spans = spansOf(text, unit);
    const qsizetype index = indexAt(spans, place);
    const qsizetype from = unit == Unit::character ? place : index >= 0 ? spans[index].start : place;
    for (qsizetype i = spans.size() - 1; i >= 0; --i) {
        if (spans[i].end <= from && spans[i].end > spans[i].start)
            return pieceOf(text, spans[i]);
    }
    return nothingAt(place);
}

Piece after(QStringView text, int offset, Unit unit)
{
    const qsizetype place = clamped(text, offset);
    const QList<Span> spans = spansOf(text, unit);
    const qsizetype index = unit == Unit::character ? -1 : indexAt(spans, place);
    // A character after the offset is the one after the one that starts there.
    const qsizetype from = index >= 0                 ? spans[index].end
                           : unit == Unit::character ? std::min<qsizetype>(place + 1, text.size() + 1)
                                                     : place;
    for (const Span &span : spans) {
        if (span.start >= from && span.end > span.start)
            return pieceOf(text, span);
    }
    return nothingAt(place);
}

Piece around(QStringView text, int offset, Unit unit, Side side)
{
    switch (side) {
    case Side::before:
        return before(text, offset, unit);
    case Side::at:
        return at(text, offset, unit);
    case Side::after:
        return after(text, offset, unit);
    }
    return {};
}

} // namespace TextPieces

#include "ui/shell/DigitFilter.h"

#include <QTextBoundaryFinder>

namespace DigitFilter {

namespace {

char32_t firstCodePoint(QStringView text)
{
    if (text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    return text[0].unicode();
}

} // namespace

QString filtered(QStringView text, qsizetype limit)
{
    QString result;
    qsizetype kept = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    while (kept < limit) {
        const qsizetype end = finder.toNextBoundary();
        if (end < 0)
            break;
        const QStringView character = text.sliced(start, end - start);
        start = end;
        // A character is judged by its base: a digit with a combining mark stays one character.
        if (!character.isEmpty() && QChar::isNumber(firstCodePoint(character))) {
            result += character;
            ++kept;
        }
    }
    return result;
}

} // namespace DigitFilter

#include "ui/shell/DigitFilter.h"

#include "core/Graphemes.h"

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
    qsizetype start = 0;
    for (const qsizetype end : Graphemes::ends(text)) {
        if (kept >= limit)
            break;
        const QStringView character = text.sliced(start, end - start);
        start = end;
        // A character is judged by its base: a digit with a combining mark stays one character.
        if (QChar::isNumber(firstCodePoint(character))) {
            result += character;
            ++kept;
        }
    }
    return result;
}

} // namespace DigitFilter

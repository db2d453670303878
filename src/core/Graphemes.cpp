#include "Graphemes.h"

#include <QTextBoundaryFinder>

namespace Graphemes {

namespace {

char32_t codePointAt(QStringView text, qsizetype i)
{
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[i], text[i + 1]);
    return text[i].unicode();
}

char32_t codePointBefore(QStringView text, qsizetype i)
{
    if (text[i - 1].isLowSurrogate() && i >= 2 && text[i - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[i - 2], text[i - 1]);
    return text[i - 1].unicode();
}

// Marks, the joiners, the half-width sound marks, tags and skin-tone modifiers extend the
// character before them.
bool extends(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return c == 0x200C || c == 0x200D || c == 0xFF9E || c == 0xFF9F || (c >= 0x1F3FB && c <= 0x1F3FF)
               || (c >= 0xE0020 && c <= 0xE007F);
    }
}

// Qt's segmentation, after a run of an Indic script, can break between every code unit of
// what follows; such a break inside one character is not taken.
bool breaksInside(QStringView text, qsizetype at)
{
    if (text[at].isLowSurrogate() && text[at - 1].isHighSurrogate())
        return true;
    const char32_t before = codePointBefore(text, at);
    return extends(codePointAt(text, at)) && QChar::category(before) != QChar::Other_Control;
}

} // namespace

QList<qsizetype> ends(QStringView text)
{
    QList<qsizetype> result;
    if (text.isEmpty())
        return result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        if (end < text.size() && breaksInside(text, end))
            continue;
        result.append(end);
    }
    return result;
}

qsizetype count(QStringView text)
{
    return ends(text).size();
}

QString prefix(QStringView text, qsizetype n)
{
    if (n <= 0 || text.isEmpty())
        return QString();
    const QList<qsizetype> found = ends(text);
    if (found.isEmpty())
        return QString();
    return text.first(found.at(std::min(n, found.size()) - 1)).toString();
}

} // namespace Graphemes

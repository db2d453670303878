/*
 * Converts between numbers and text without regard to the user's locale, so the decimal separator
 * is always a point. The parsers accept a text only as a whole and return nothing for a partial
 * match or a value out of range. Formatting goes through display(), which writes moderate whole
 * numbers as integers and leaves the rest to shortest().
 */
#include "NumberText.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace {

locale_t cLocale()
{
    // Created once on first use and kept for the life of the process, since every later parse
    // needs it.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

} // namespace

namespace NumberText {

double strtodC(const char *text, char **end)
{
    return strtod_l(text, end, cLocale());
}

std::optional<double> toDouble(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Only ASCII can form a number; anything else (an embedded NUL included) cannot.
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0 || u > 0x7f)
            return std::nullopt;
        bytes.append(char(u));
    }
    const unsigned char first = static_cast<unsigned char>(bytes.front());
    // strtod skips leading white space by itself, so " 1" would otherwise pass; "1 " fails the end
    // check below.
    if (std::isspace(first))
        return std::nullopt;
    char *end = nullptr;
    errno = 0;
    const double value = strtodC(bytes.constData(), &end);
    if (end != bytes.constData() + bytes.size() || end == bytes.constData())
        return std::nullopt;
    // ERANGE alone is not enough to reject: "1e999" overflows to infinity and is refused, while a
    // tiny subnormal result that is not zero is kept. A spelled-out "inf" sets no error and
    // passes.
    if (errno == ERANGE && (std::isinf(value) || value == 0))
        return std::nullopt;
    return value;
}

std::optional<qint64> toInt64(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulate as a negative number so that the minimum value fits.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < u'0' || u > u'9')
            return std::nullopt;
        const int digit = u - u'0';
        // Tests before multiplying, as signed overflow is undefined. With value
        // -922337203685477580, digit 8 still fits and gives the minimum, but digit 9 raises the
        // limit to -922337203685477579 and is refused.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so "9223372036854775808" fails while the same
        // digits after a minus succeed.
        if (value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        value = -value;
    }
    return value;
}

std::optional<qint64> truncated(double x)
{
    if (!std::isfinite(x))
        return std::nullopt;
    const double t = std::trunc(x);
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (t >= 9223372036854775808.0 || t < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(t);
}

QString shortest(double x)
{
    if (std::isnan(x))
        return QStringLiteral("nan");
    if (std::isinf(x))
        return x < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString display(double x)
{
    // The bound keeps the cast within qint64 and the integer exact: 3.0 gives "3", 2.5 goes to
    // shortest(), and -0.0 becomes "0".
    if (std::isfinite(x) && std::trunc(x) == x && std::fabs(x) < 1e15)
        return QString::number(static_cast<qint64>(x));
    return shortest(x);
}

} // namespace NumberText

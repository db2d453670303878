#include "Validation.h"

#include <algorithm>

namespace {

// Exactly `length` ASCII digits: full-width and other scripts' digits, signs, spaces and line
// breaks are refused. Plain code rather than a pattern, as the sign-in screen checks on every
// keystroke and would otherwise load and compile a regular expression engine at start.
bool asciiDigits(QStringView text, qsizetype length)
{
    return text.size() == length
           && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

namespace Validation {

bool isPhone(const QString &text)
{
    return asciiDigits(text, 11) && text.at(0) == u'1' && text.at(1) >= u'3';
}

bool isSMSCode(const QString &text)
{
    return asciiDigits(text, 6);
}

QString maskedPhone(const QString &text)
{
    if (!asciiDigits(text, 11))
        return text;
    return text.left(3) + QStringLiteral("****") + text.right(4);
}

} // namespace Validation

JSON loginBody(const QString &phone, const QString &code, const QString &fingerprint)
{
    return JSON::object({
        {QStringLiteral("phone"), JSON(phone)},
        {QStringLiteral("code"), JSON(code)},
        {QStringLiteral("deviceFingerprint"), JSON(fingerprint)},
    });
}

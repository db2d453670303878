#include "Validation.h"

#include <QRegularExpression>

namespace {

// The whole text must match: anchoredPattern also refuses a trailing line break, and the
// explicit [0-9] classes refuse full-width and other non-ASCII digits.
bool matchesWhole(const QString &pattern, const QString &text)
{
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern));
    return expression.match(text).hasMatch();
}

} // namespace

namespace Validation {

bool isPhone(const QString &text)
{
    return matchesWhole(QStringLiteral("1[3-9][0-9]{9}"), text);
}

bool isSMSCode(const QString &text)
{
    return matchesWhole(QStringLiteral("[0-9]{6}"), text);
}

QString maskedPhone(const QString &text)
{
    if (!matchesWhole(QStringLiteral("[0-9]{11}"), text))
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

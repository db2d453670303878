/*
 * Pure arithmetic and wording on values the caller passes in; no clock is read and no state is
 * kept between calls.
 */
#include "ui/shell/SmsCountdown.h"

#include "core/rules/Validation.h"

namespace SmsCountdown {

qint64 remainingSeconds(qint64 deadlineMs, qint64 nowMs)
{
    const qint64 difference = deadlineMs - nowMs;
    // Ceiling division that also holds for negative differences.
    qint64 seconds = difference / 1000;
    // 1001 ms gives 2 and 1000 ms gives 1, while -500 ms truncates to 0.
    if (difference % 1000 > 0)
        ++seconds;
    return seconds;
}

QString title(qint64 remaining)
{
    if (remaining < 1)
        return QStringLiteral("获取验证码");
    return QString::number(remaining) + QStringLiteral(" 秒");
}

bool canRequest(qint64 remaining, bool busy, const QString &phone)
{
    return remaining <= 0 && !busy && Validation::isPhone(phone);
}

} // namespace SmsCountdown

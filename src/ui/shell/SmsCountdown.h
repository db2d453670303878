#pragma once

#include <QString>
#include <QtGlobal>

// The send-code button of the sign-in screen as a function of time: its title and whether a
// new code may be requested.
namespace SmsCountdown {

// Whole seconds until the deadline, rounded up; zero or less once it has passed.
qint64 remainingSeconds(qint64 deadlineMs, qint64 nowMs);
// "获取验证码" below one second, otherwise the seconds followed by " 秒".
QString title(qint64 remaining);
// Only with no countdown running, no store write in flight and a valid phone number.
bool canRequest(qint64 remaining, bool busy, const QString &phone);

} // namespace SmsCountdown

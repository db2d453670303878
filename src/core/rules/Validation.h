#pragma once

#include "core/JSON.h"

#include <QString>

// Checks of what the user types on the sign-in screen, and how the account's number is shown.
namespace Validation {

// A mainland mobile number: 11 ASCII digits, "1" then 3-9, nothing around it.
bool isPhone(const QString &text);

// Exactly six ASCII digits.
bool isSMSCode(const QString &text);

// Any 11-digit text as its first 3 and last 4 digits around "****"; anything else unchanged.
QString maskedPhone(const QString &text);

} // namespace Validation

// The sign-in request body, taken over as given (the caller validated the inputs).
JSON loginBody(const QString &phone, const QString &code, const QString &fingerprint);

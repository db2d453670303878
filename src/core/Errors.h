#pragma once

#include "APIError.h"
#include "InputError.h"
#include "NetworkError.h"
#include "TaskCancelled.h"

#include <QString>

#include <concepts>
#include <exception>

// Throws InputError with the message when the condition does not hold; the message is built
// only when needed.
template <std::invocable MakeMessage>
void require(bool condition, MakeMessage &&message)
{
    if (!condition)
        throw InputError(message());
}

inline void require(bool condition, const QString &message)
{
    if (!condition)
        throw InputError(message);
}

// The one sentence the interface shows for any failure.
QString describe(std::exception_ptr error);
QString describe(const std::exception &error);

// Whether a submission that failed with this error may nevertheless have reached the service:
// not for a local refusal or a service refusal, but for a 5xx, a transport failure and a success
// status whose answer could not be read.
bool isUncertain(std::exception_ptr error);

// Whether the failure is a task cancellation (never shown, never reported).
bool isCancellation(std::exception_ptr error);

// The session is no longer valid (HTTP 401 or service code 1006).
bool isUnauthorized(std::exception_ptr error);

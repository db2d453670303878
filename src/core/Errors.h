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

// Whether a charged write that failed with this error may nevertheless have been taken by the
// service, so that its outcome is unknown: for a gateway's 502 or 504 (the service's own answer
// may be lost behind it), a success status whose answer could not be read, a connection lost
// after sending and a time-out. Not for a local refusal, a service refusal, or a request that
// never left the machine (nothing listening, no connection that could be trusted).
bool isOutcomeUnknown(std::exception_ptr error);

// The same for the inspiration's creations, whose protocol also holds any status or code from
// 500 to 599 for uncertain.
bool isUncertain(std::exception_ptr error);

// Whether the failure is a task cancellation (never shown, never reported).
bool isCancellation(std::exception_ptr error);

// The session is no longer valid (HTTP 401 or service code 1006).
bool isUnauthorized(std::exception_ptr error);

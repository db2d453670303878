/*
 * Turns a caught failure into the sentence shown to the user, and sorts it for callers that must
 * decide what to do next. The sorting functions rethrow the stored exception and let the matching
 * catch clause answer; the text is chosen by casts on the exception object. Only describe()
 * accepts a null pointer: the others need a real exception, as rethrowing null is undefined.
 */
#include "Errors.h"

#include "JSON.h"

QString describe(const std::exception &error)
{
    if (const auto *api = dynamic_cast<const APIError *>(&error); api && !api->message().isEmpty())
        return api->message();
    if (const auto *input = dynamic_cast<const InputError *>(&error); input && !input->message().isEmpty())
        return input->message();
    if (const auto *network = dynamic_cast<const NetworkError *>(&error)) {
        switch (network->code()) {
        case NetworkError::timedOut:
            return QStringLiteral("请求超时，请检查网络后重试");
        case NetworkError::notConnectedToInternet:
        case NetworkError::networkConnectionLost:
            return QStringLiteral("网络连接已断开，请检查网络");
        case NetworkError::cancelled:
            return QStringLiteral("请求已取消");
        default:
            return QStringLiteral("网络异常（%1），请稍后重试").arg(network->code());
        }
    }
    if (dynamic_cast<const JSONParseError *>(&error))
        return QStringLiteral("未能读取数据，因为它的格式不正确。");
    if (dynamic_cast<const TaskCancelled *>(&error))
        return QStringLiteral("操作已取消。");
    // An APIError or InputError with an empty message lands here too.
    return QStringLiteral("操作无法完成。");
}

QString describe(std::exception_ptr error)
{
    if (!error)
        return QString();
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        // Caught by reference, the exception keeps its real type, which the casts in the other
        // overload need.
        return describe(e);
    } catch (...) {
        return QStringLiteral("操作无法完成。");
    }
}

bool isOutcomeUnknown(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const InputError &) {
        return false;
    } catch (const APIError &e) {
        return e.isUnreadableAnswer() || e.isGatewayFailure();
    } catch (const NetworkError &e) {
        return !e.neverSent();
    } catch (...) {
        // A TaskCancelled ends here too: the cancel may have come after the request went out.
        return true;
    }
}

bool isUncertain(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        // An HTTP 503 is uncertain here but not in isOutcomeUnknown(); so is a business code 502,
        // which is no gateway failure.
        return (e.code() >= 500 && e.code() <= 599) || isOutcomeUnknown(error);
    } catch (...) {
        return isOutcomeUnknown(error);
    }
}

bool isCancellation(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TaskCancelled &) {
        return true;
    } catch (...) {
        return false;
    }
}

bool isUnauthorized(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        // Only the number is compared, so a business code 401 counts like the HTTP status.
        return e.isUnauthorized();
    } catch (...) {
        return false;
    }
}

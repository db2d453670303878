/*
 * A one-shot gate: the first accepted message sets m_delivered, and disarm sets the same flag, so
 * whatever comes later stops at the first test.
 */
#include "ui/shell/captcha/CaptchaCoordinator.h"

CaptchaCoordinator::CaptchaCoordinator(Callback onVerified, Callback onError, QObject *parent)
    : QObject(parent), m_onVerified(std::move(onVerified)), m_onError(std::move(onError))
{
}

void CaptchaCoordinator::receive(Channel channel, const QJsonValue &body, bool mainFrame)
{
    if (m_delivered || !mainFrame || !body.isString())
        return;
    const QString text = body.toString();
    if (text.isEmpty())
        return;
    // Set before the callback runs, so a message arriving from inside it is dropped.
    m_delivered = true;
    // Copied first: the callback may close the sheet that owns this object.
    const Callback callback = channel == Channel::verified ? m_onVerified : m_onError;
    if (callback)
        callback(text);
}

void CaptchaCoordinator::disarm()
{
    m_delivered = true;
    m_onVerified = nullptr;
    m_onError = nullptr;
}

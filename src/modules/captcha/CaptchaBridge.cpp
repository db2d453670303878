/*
 * Hands the page's two calls to the coordinator with the body unchanged, tagged by channel; once
 * the coordinator is destroyed, calls are dropped.
 */
#include "CaptchaBridge.h"

#include "ui/shell/captcha/CaptchaCoordinator.h"

CaptchaBridge::CaptchaBridge(CaptchaCoordinator *coordinator, QObject *parent)
    : QObject(parent), m_coordinator(coordinator)
{
}

void CaptchaBridge::verified(const QJsonValue &body)
{
    if (m_coordinator)
        m_coordinator->receive(CaptchaCoordinator::Channel::verified, body, true);
}

void CaptchaBridge::failed(const QJsonValue &body)
{
    if (m_coordinator)
        m_coordinator->receive(CaptchaCoordinator::Channel::failed, body, true);
}

#pragma once

#include <QJsonValue>
#include <QObject>
#include <QPointer>

class CaptchaCoordinator;

// The one object the captcha page sees through the web channel. It offers exactly two methods
// and nothing else: no properties, no signals. The channel's transport exists in the page's
// main frame only, so every call comes from there.
class CaptchaBridge final : public QObject {
    Q_OBJECT
public:
    explicit CaptchaBridge(CaptchaCoordinator *coordinator, QObject *parent = nullptr);

    Q_INVOKABLE void verified(const QJsonValue &body);
    Q_INVOKABLE void failed(const QJsonValue &body);

private:
    QPointer<CaptchaCoordinator> m_coordinator;
};

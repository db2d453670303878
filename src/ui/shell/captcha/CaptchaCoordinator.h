#pragma once

#include <QJsonValue>
#include <QObject>
#include <QString>

#include <functional>

// Receives what the captcha page posts and hands on at most one result: the validation token
// or the failure text. Messages that are not a non-empty text, or that come from a frame other
// than the page's own, are dropped without using up that one delivery.
class CaptchaCoordinator final : public QObject {
    Q_OBJECT
public:
    enum class Channel { verified, failed };
    using Callback = std::function<void(QString)>;

    CaptchaCoordinator(Callback onVerified, Callback onError, QObject *parent = nullptr);

    void receive(Channel channel, const QJsonValue &body, bool mainFrame);
    bool delivered() const { return m_delivered; }
    // Nothing is handed on any more (the page is being torn down).
    void disarm();

private:
    Callback m_onVerified;
    Callback m_onError;
    bool m_delivered = false;
};

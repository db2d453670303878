#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QUrl>

// The captcha provider's loader script served on loopback, for the captcha page to load. Without a
// script every request is answered 404, as a missing loader is.
class CaptchaLoaderHost final {
public:
    // A loader that is ready at once and reports a solved captcha with the token "tok".
    static QByteArray solving()
    {
        return QByteArrayLiteral("window.initNECaptcha = function (options, ready, error) {"
                                 "  ready();"
                                 "  setTimeout(function () { options.onVerify(null, { validate: 'tok' }); }, 50);"
                                 "};");
    }

    explicit CaptchaLoaderHost(const QByteArray &script = {})
    {
        if (!script.isEmpty()) {
            m_host.route(QStringLiteral("/load.min.js"), [script] {
                return QHttpServerResponse(QByteArrayLiteral("text/javascript"), script);
            });
        }
        m_port = m_host.listen(QHostAddress::LocalHost);
    }

    bool listening() const { return m_port != 0; }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/load.min.js").arg(m_port)); }

private:
    QHttpServer m_host;
    quint16 m_port = 0;
};

#pragma once

#include <QString>

#include <exception>

// What the service (or the exchange with it) reports: its business code, the HTTP status,
// or -1 for a failure of the exchange itself.
class APIError final : public std::exception {
public:
    APIError(qint64 code, QString message) : m_code(code), m_message(std::move(message)), m_what(m_message.toUtf8()) {}

    // The service answered with a success status, but the answer could not be read (not JSON,
    // cut short, no business code, no data): it may well have done what it was asked.
    static APIError unreadableAnswer(QString message)
    {
        APIError error(-1, std::move(message));
        error.m_unreadableAnswer = true;
        return error;
    }

    // An answer that is not the service's JSON at all, or larger than any answer of the service.
    static APIError malformedAnswer() { return unreadableAnswer(QStringLiteral("服务器返回格式不正确，请检查接口地址")); }

    // The HTTP status of a failed exchange, as opposed to a business code the service sent.
    static APIError httpStatus(int status, QString message)
    {
        APIError error(status, std::move(message));
        error.m_httpStatus = true;
        return error;
    }

    qint64 code() const { return m_code; }
    const QString &message() const { return m_message; }
    // The session is no longer valid.
    bool isUnauthorized() const { return m_code == 401 || m_code == 1006; }
    bool isUnreadableAnswer() const { return m_unreadableAnswer; }
    // A gateway answered in the service's place (502 bad gateway, 504 gateway time-out): the
    // service may have taken the request before its own answer was lost.
    bool isGatewayFailure() const { return m_httpStatus && (m_code == 502 || m_code == 504); }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    qint64 m_code;
    QString m_message;
    QByteArray m_what;
    bool m_unreadableAnswer = false;
    bool m_httpStatus = false;
};

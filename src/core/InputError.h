#pragma once

#include <QString>

#include <exception>

// What the client refuses locally: bad input, an unmet rule, a local storage failure.
class InputError final : public std::exception {
public:
    explicit InputError(QString message) : m_message(std::move(message)), m_what(m_message.toUtf8()) {}

    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

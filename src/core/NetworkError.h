#pragma once

#include <exception>

// A failure of the network exchange, numbered like the platform's URL-loading errors so that
// the texts shown to the user are the same everywhere.
class NetworkError final : public std::exception {
public:
    enum Code : int {
        cancelled = -999,
        badURL = -1000,
        timedOut = -1001,
        unsupportedURL = -1002,
        cannotFindHost = -1003,
        cannotConnectToHost = -1004,
        networkConnectionLost = -1005,
        dnsLookupFailed = -1006,
        httpTooManyRedirects = -1007,
        resourceUnavailable = -1008,
        notConnectedToInternet = -1009,
        badServerResponse = -1011,
        cannotParseResponse = -1017,
        secureConnectionFailed = -1200,
        unknown = -1,
    };

    explicit NetworkError(int code) : m_code(code) {}

    int code() const { return m_code; }
    // No connection was made, or none that could be trusted: the request cannot have reached the
    // service.
    bool neverSent() const
    {
        return m_code == badURL || m_code == unsupportedURL || m_code == cannotFindHost
               || m_code == cannotConnectToHost || m_code == secureConnectionFailed;
    }
    const char *what() const noexcept override { return "network error"; }

private:
    int m_code;
};

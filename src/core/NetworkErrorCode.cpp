/*
 * Folds Qt's many reply errors into a smaller set of URL-loading numbers through one switch
 * without state. Proxy failures mostly share the number of the matching direct failure. The
 * grouping also matters to NetworkError::neverSent(), which judges by the number alone whether a
 * request can have reached the service.
 */
#include "NetworkErrorCode.h"

#include "NetworkError.h"

int urlErrorCode(QNetworkReply::NetworkError error)
{
    // Every case returns, and there is no default, so the compiler can point out an enumerator
    // that is not handled.
    switch (error) {
    case QNetworkReply::OperationCanceledError: // an abort that is neither our timer nor a token
        return NetworkError::cancelled;         // -999
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return NetworkError::timedOut;          // -1001
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
        return NetworkError::cannotFindHost;    // -1003
    // This number makes neverSent() true, so only failures to open a connection belong here; a
    // connection that broke later must not join them.
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
        return NetworkError::cannotConnectToHost; // -1004
    case QNetworkReply::RemoteHostClosedError:
    // For these neverSent() stays false, because part or all of the request may already have been
    // delivered.
    case QNetworkReply::ProxyConnectionClosedError:
    // The connection went down after a body that cannot be sent twice was (maybe) delivered.
    case QNetworkReply::ContentReSendError:
        return NetworkError::networkConnectionLost; // -1005
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError: // socket failures Qt does not name: network unreachable
        return NetworkError::notConnectedToInternet; // -1009
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return NetworkError::httpTooManyRedirects; // -1007
    case QNetworkReply::SslHandshakeFailedError:
        return NetworkError::secureConnectionFailed; // -1200
    case QNetworkReply::ProtocolUnknownError:
        return NetworkError::unsupportedURL;     // -1002
    case QNetworkReply::ProtocolInvalidOperationError:
        return NetworkError::badURL;             // -1000
    case QNetworkReply::ProtocolFailure:
        return NetworkError::cannotParseResponse; // -1017
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::AuthenticationRequiredError:
        // NetworkError::Code has no enumerator for this number, so it is written out; the int
        // return type allows that.
        return -1013;                            // user authentication required
    case QNetworkReply::UnknownProxyError:
        return NetworkError::unknown;            // -1
    // NoError gets a failure number too, so a result from here does not show that the reply
    // failed; test for success before calling.
    case QNetworkReply::NoError:
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return NetworkError::badServerResponse;  // -1011: an HTTP error without a status
    }
    // Reached only by a value outside the cases above, such as an enumerator of another Qt
    // release.
    return NetworkError::unknown;
}

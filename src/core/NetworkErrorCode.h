#pragma once

#include <QNetworkReply>

// Qt's reply errors in the platform's URL-loading numbering (NetworkError::Code), which decides
// the text shown. An HTTP status outside 2xx is read before the reply error and never gets here.
// An OperationCanceledError maps to a URL-level cancel; callers that abort for their own time-out
// say so themselves.
int urlErrorCode(QNetworkReply::NetworkError error);

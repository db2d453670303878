#pragma once

class QNetworkAccessManager;

// The one network access for plain media transfers (downloads of pictures and videos from
// storage): no cookies, no cache, none of the service's headers. It belongs to the
// application object and lives on its thread; every transfer shares its connection pool.
namespace PlainNetwork {

QNetworkAccessManager *manager();

} // namespace PlainNetwork

#pragma once

#include <QUrl>

#include "core/IUpdateFeed.h"

// The feed document below the maker's release address, fetched over HTTPS only: any other
// scheme fails without a request, and redirects may not leave HTTPS. An idle transfer is
// given up after 30 minutes; a document over the size limit is cut off and refused.
class HttpsUpdateFeed : public IUpdateFeed
{
public:
    explicit HttpsUpdateFeed(QUrl baseUrl);

    QFuture<QByteArray> FetchReleaseInfo() override;
    const QUrl &BaseUrl() const { return _baseUrl; }

private:
    QUrl _baseUrl;
};

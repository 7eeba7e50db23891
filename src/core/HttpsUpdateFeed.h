#pragma once

#include <QUrl>

#include <functional>

#include "core/IUpdateFeed.h"

class QNetworkAccessManager;

// The feed document below the maker's release address, fetched over HTTPS only: any other
// scheme fails without a request, and redirects may not leave HTTPS. An idle transfer is
// given up after 30 minutes; a document over the size limit is cut off and refused.
class HttpsUpdateFeed : public IUpdateFeed
{
public:
    // Makes the network access of one fetch; the feed takes it over. Tests hand in one whose
    // replies are made up.
    using ManagerFactory = std::function<QNetworkAccessManager *()>;

    explicit HttpsUpdateFeed(QUrl baseUrl, ManagerFactory makeManager = {});

    QFuture<QByteArray> FetchReleaseInfo() override;

private:
    QUrl _baseUrl;
    ManagerFactory _makeManager;
};

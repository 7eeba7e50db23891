#include "core/HttpsUpdateFeed.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>

#include <memory>
#include <stdexcept>

namespace {

constexpr int TransferTimeoutMs = 30 * 60 * 1000;

QFuture<QByteArray> Failed(const char *message)
{
    QPromise<QByteArray> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(std::runtime_error(message)));
    promise.finish();
    return promise.future();
}

} // namespace

HttpsUpdateFeed::HttpsUpdateFeed(QUrl baseUrl) : _baseUrl(std::move(baseUrl))
{
}

QFuture<QByteArray> HttpsUpdateFeed::FetchReleaseInfo()
{
    if (!_baseUrl.isValid() || _baseUrl.scheme() != QLatin1String("https") || _baseUrl.host().isEmpty())
        return Failed("No HTTPS release feed is configured");

    QNetworkRequest request(_baseUrl.resolved(QUrl(QLatin1String(DocumentName))));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(TransferTimeoutMs);

    auto promise = std::make_shared<QPromise<QByteArray>>();
    promise->start();
    auto *manager = new QNetworkAccessManager();
    QNetworkReply *reply = manager->get(request);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > MaxDocumentBytes) reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [promise, reply, manager] {
        const QByteArray bytes = reply->read(MaxDocumentBytes + 1);
        if (reply->error() != QNetworkReply::NoError)
            promise->setException(
                std::make_exception_ptr(std::runtime_error(reply->errorString().toStdString())));
        else if (bytes.size() > MaxDocumentBytes)
            promise->setException(
                std::make_exception_ptr(std::runtime_error("The release feed is too large")));
        else
            promise->addResult(bytes);
        promise->finish();
        reply->deleteLater();
        manager->deleteLater();
    });
    return promise->future();
}

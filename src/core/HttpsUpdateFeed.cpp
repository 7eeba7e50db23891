/*
 * Fetches the release document with one GET per call and turns the reply into a future.
 * FetchReleaseInfo checks the base URL, obtains a network manager for this fetch and leaves the
 * rest to two handlers on the reply: one aborts an oversized download, the other settles the
 * promise and then releases reply and manager.
 */
#include "core/HttpsUpdateFeed.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>

#include <memory>
#include <stdexcept>

namespace {

constexpr int TransferTimeoutMs = 30 * 60 * 1000;

// The future has already finished with the error, so a refusal reaches callers the same way as a
// failed transfer.
QFuture<QByteArray> Failed(const char *message)
{
    QPromise<QByteArray> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(std::runtime_error(message)));
    promise.finish();
    return promise.future();
}

} // namespace

HttpsUpdateFeed::HttpsUpdateFeed(QUrl baseUrl, ManagerFactory makeManager)
    : _baseUrl(std::move(baseUrl)), _makeManager(std::move(makeManager))
{
}

QFuture<QByteArray> HttpsUpdateFeed::FetchReleaseInfo()
{
    if (!_baseUrl.isValid() || _baseUrl.scheme() != QLatin1String("https") || _baseUrl.host().isEmpty())
        return Failed("No HTTPS release feed is configured");

    QNetworkRequest request(_baseUrl.resolved(QUrl(QLatin1String(DocumentName))));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(TransferTimeoutMs);

    // Shared with the finished handler, which needs the promise after this method has returned.
    auto promise = std::make_shared<QPromise<QByteArray>>();
    promise->start();
    QNetworkAccessManager *manager = _makeManager ? _makeManager() : new QNetworkAccessManager();
    QNetworkReply *reply = manager->get(request);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > MaxDocumentBytes) reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [promise, reply, manager] {
        try {
            if (reply->error() != QNetworkReply::NoError)
                throw std::runtime_error(reply->errorString().toStdString());
            // Asks for one byte beyond the limit: 65536 bytes pass, 65537 make CheckedDocument
            // throw.
            promise->addResult(CheckedDocument(reply->read(MaxDocumentBytes + 1)));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
        reply->deleteLater();
        manager->deleteLater();
    });
    return promise->future();
}

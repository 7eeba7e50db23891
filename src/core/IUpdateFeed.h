#pragma once

#include <QByteArray>
#include <QFuture>

#include <stdexcept>

// Where the release feed is read from. The feed is a small JSON document, "releases.json",
// naming the newest release: {"Version": "1.2.0"}. Nothing else of a release is ever fetched.
class IUpdateFeed
{
public:
    virtual ~IUpdateFeed() = default;

    static constexpr const char *DocumentName = "releases.json";
    // Larger documents are refused, so a broken or hostile source cannot fill the memory.
    static constexpr qint64 MaxDocumentBytes = 64 * 1024;

    // The document as read, or an exception when it is over the limit; every feed's answer
    // passes here.
    static QByteArray CheckedDocument(QByteArray bytes)
    {
        if (bytes.size() > MaxDocumentBytes) throw std::runtime_error("The release feed is too large");
        return bytes;
    }

    // Called on the UI thread; the future holds the document, or an exception when it could
    // not be read. The future always finishes.
    virtual QFuture<QByteArray> FetchReleaseInfo() = 0;
};

#include "core/LocalFolderUpdateFeed.h"

#include <QFile>
#include <QtConcurrent>

#include <stdexcept>

LocalFolderUpdateFeed::LocalFolderUpdateFeed(QString folder) : _folder(std::move(folder))
{
}

QFuture<QByteArray> LocalFolderUpdateFeed::FetchReleaseInfo()
{
    const QString path = _folder + QLatin1Char('/') + QLatin1String(DocumentName);
    return QtConcurrent::run([path] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
        const QByteArray bytes = file.read(MaxDocumentBytes + 1);
        if (bytes.size() > MaxDocumentBytes) throw std::runtime_error("The release feed is too large");
        return bytes;
    });
}

#pragma once

#include <QString>

#include "core/IUpdateFeed.h"

// The feed document of a local folder (the user's update-source setting), read on a worker.
class LocalFolderUpdateFeed : public IUpdateFeed
{
public:
    explicit LocalFolderUpdateFeed(QString folder);

    QFuture<QByteArray> FetchReleaseInfo() override;
    const QString &Folder() const { return _folder; }

private:
    QString _folder;
};

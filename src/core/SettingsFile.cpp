#include "core/SettingsFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool SettingsFile::Save(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty() || bytes.isEmpty()) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool SettingsFile::Exists(const QString &path)
{
    return QFileInfo::exists(path);
}

std::optional<QByteArray> SettingsFile::ReadBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

void SettingsFile::KeepBadFile(const QString &path)
{
    const QString bad = path + QStringLiteral(".bad");
    QFile::remove(bad);
    QFile::rename(path, bad);
}

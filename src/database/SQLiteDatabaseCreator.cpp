#include "database/SQLiteDatabaseCreator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

#include "core/LocalizedException.h"
#include "core/LocalizedExceptions.h"
#include "database/DataFileOps.h"
#include "database/DatabaseFileFormat.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteSchemaDefinition.h"

using DbErrors = LocalizedExceptions::Database;

namespace {
struct PathParts
{
    QString full;
    QString folder;
    QString name;
};

PathParts Split(const QString &path)
{
    PathParts parts;
    parts.full = SQLiteDatabaseCreator::FullPath(path);
    const QFileInfo info(parts.full);
    parts.folder = info.path();
    parts.name = info.fileName();
    return parts;
}

bool ExistsAsAnything(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Removes a file this call created, with the journal the library may have left beside it.
void RemoveCreatedFile(const QString &path)
{
    for (const QString &file : {path, path + QStringLiteral("-journal")}) {
        try {
            DataFileOps::RemoveIfExists(file);
        } catch (const std::exception &) {
        }
    }
}
} // namespace

QString SQLiteDatabaseCreator::FullPath(const QString &path)
{
    if (path.trimmed().isEmpty() || path.contains(QChar(u'\0'))) return QString();
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool SQLiteDatabaseCreator::IsValidDatabasePath(const QString &path)
{
    if (path.isNull() || path.trimmed().isEmpty() || path.contains(QChar(u'\0'))) return false;
    // A trailing separator names a folder: there is no file name.
    if (path.endsWith(u'/')) return false;
    const QString full = FullPath(path);
    if (full.isEmpty() || full.endsWith(u'/')) return false;
    const QFileInfo info(full);
    const QString name = info.fileName();
    return !info.path().isEmpty() && !name.isEmpty() && !name.contains(u'/') && !name.contains(QChar(u'\0'));
}

bool SQLiteDatabaseCreator::CanAccessFileForReading(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

bool SQLiteDatabaseCreator::MightBeEncryptedDatabase(const QString &path)
{
    const QByteArray header = DatabaseFileFormat::ReadHeader(path);
    if (header.isEmpty()) return false;
    return !DatabaseFileFormat::MatchesHeader(header, DatabaseFileFormat::SQLiteHeader());
}

bool SQLiteDatabaseCreator::IsValidSQLiteFile(const QString &path, const QString &password)
{
    if (!password.isEmpty()) return true;
    const QByteArray header = DatabaseFileFormat::ReadHeader(path);
    return !header.isEmpty() && DatabaseFileFormat::MatchesHeader(header, DatabaseFileFormat::SQLiteHeader());
}

bool SQLiteDatabaseCreator::VerifyDatabaseConnectivity(SQLiteDatabaseConnector &connector)
{
    try {
        return connector.TestConnection().isNull();
    } catch (const std::exception &) {
        return false;
    }
}

bool SQLiteDatabaseCreator::CreateTables(SQLiteDatabaseConnector &connector)
{
    try {
        return connector.ExecuteSQLStatements(SQLiteSchemaDefinition::GetAllSchemaAndDataSql());
    } catch (const std::exception &) {
        throw LocalizedException(QStringLiteral("DatabaseTableCreationError"), std::current_exception());
    }
}

std::shared_ptr<SQLiteDatabaseConnector>
SQLiteDatabaseCreator::CreateDB(const QString &path, const QString &password, mode_t mode) const
{
    if (path.isEmpty()) throw DbErrors::NoFileNameProvided();
    bool created = false;
    std::shared_ptr<SQLiteDatabaseConnector> connector;
    PathParts parts;
    try {
        parts = Split(path);
        if (parts.full.isEmpty() || !IsValidDatabasePath(path) || parts.folder.isEmpty())
            throw DbErrors::InvalidPath(parts.full.isEmpty() ? path : parts.full);

        if (!QFileInfo(parts.folder).isDir() && !QDir().mkpath(parts.folder))
            throw DbErrors::DirectoryCreationFailed(
                parts.folder,
                std::make_exception_ptr(std::runtime_error("Cannot create " + parts.folder.toStdString())));
        if (ExistsAsAnything(parts.full)) throw DbErrors::FileAlreadyExists(parts.full);

        connector = std::make_shared<SQLiteDatabaseConnector>(parts.name, parts.folder + u'/', password);
        try {
            DataFileOps::CreateNew(parts.full, mode);
        } catch (const FileOpError &e) {
            if (e.Errno == EEXIST) throw DbErrors::FileAlreadyExists(parts.full);
            throw;
        }
        created = true;
        if (!VerifyDatabaseConnectivity(*connector)) throw DbErrors::ConnectivityFailed(parts.full);
        if (!CreateTables(*connector)) throw DbErrors::TableCreationFailed();
        connector->Open();
        return connector;
    } catch (const LocalizedException &) {
        if (created) {
            connector->Dispose();
            RemoveCreatedFile(parts.full);
        }
        throw;
    } catch (const std::exception &) {
        if (created) {
            connector->Dispose();
            RemoveCreatedFile(parts.full);
        }
        throw DbErrors::CreationFailed(std::current_exception());
    }
}

std::shared_ptr<SQLiteDatabaseConnector> SQLiteDatabaseCreator::OpenDB(const QString &path,
                                                                       const QString &password) const
{
    if (path.isEmpty()) throw DbErrors::NoFileNameProvided();
    const PathParts parts = Split(path);
    if (parts.full.isEmpty() || !IsValidDatabasePath(path) || parts.folder.isEmpty())
        throw DbErrors::InvalidPath(parts.full.isEmpty() ? path : parts.full);
    try {
        // Opening never creates anything: a missing folder or file is reported as missing.
        if (!QFileInfo::exists(parts.full)) throw DbErrors::FileNotFound(parts.full);
        if (!CanAccessFileForReading(parts.full)) throw DbErrors::FileInUse();
        if (QFileInfo(parts.full).size() > 0 && !IsValidSQLiteFile(parts.full, password))
            throw DbErrors::InvalidPath(parts.full);

        auto connector = std::make_shared<SQLiteDatabaseConnector>(parts.name, parts.folder + u'/', password);
        if (!connector->TestConnection().isNull()) throw DbErrors::ConnectionFailed();
        connector->Open();
        connector->MigrateIfNeeded();
        return connector;
    } catch (const LocalizedException &) {
        throw;
    } catch (const std::exception &) {
        throw DbErrors::OpenFailed(std::current_exception());
    }
}

#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <string>
#include <sys/types.h>

// A failed file step; `Errno` is the system's reason.
class FileOpError : public std::runtime_error
{
public:
    FileOpError(const std::string &message, int error) : std::runtime_error(message), Errno(error) {}
    int Errno;
};

// File steps of the atomic data-file replace. Every failure throws FileOpError with a
// message naming the path and the system's reason.
class DataFileOps
{
public:
    // Removes `path` if it exists (a link is removed itself, never followed).
    static void RemoveIfExists(const QString &path);
    // Creates `path` empty and exclusively: fails when anything (a file or a planted link)
    // already has that name. The new file gets `mode`.
    static void CreateExclusive(const QString &path, mode_t mode);
    // Creates a new empty file with `mode` less the umask (by default the usual permissions);
    // fails when anything, a dangling link included, already has that name (errno EEXIST is kept).
    static void CreateNew(const QString &path, mode_t mode = 0666);
    // Copies the bytes of `source` into `destination`, which must not be a link; an existing
    // destination is truncated first, a missing one created with `mode`.
    static void CopyFileContents(const QString &source, const QString &destination, mode_t mode);
    // The permission bits of an existing file (0600 when they cannot be read).
    static mode_t PermissionsOf(const QString &path);
    static void SyncFile(const QString &path);
    static void SyncFolderOf(const QString &path);
    // rename(2): replaces `to` atomically.
    static void Rename(const QString &from, const QString &to);
    // Renames `from` to `to` only when nothing has the name `to`; fails with EEXIST otherwise,
    // never replacing what is there.
    static void RenameNoReplace(const QString &from, const QString &to);
    // Sets the permission bits of an existing file.
    static void SetPermissions(const QString &path, mode_t mode);
    // The permission bits a new file gets here (0666 less the umask).
    static mode_t DefaultNewFileMode();

    // Removes a leftover temp file of ours at `path`: only a regular file or a symbolic link
    // owned by this user (a link is removed itself, never followed). True when the name is free
    // afterwards; false when something else has it (left alone).
    static bool RemoveOwnLeftover(const QString &path);
    // Removes what a password operation on `dataFilePath` may have left behind when the program
    // died midway (".src.tmp", ".encrypted.tmp", ".rekey.tmp" and their "-journal"); returns the
    // paths removed. Only to be called while holding the data file's lock.
    static QStringList RemoveStaleTempFiles(const QString &dataFilePath);
};

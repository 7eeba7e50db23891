#pragma once

#include <QString>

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
    // Creates a new empty file with the usual permissions (0666 less the umask); fails when
    // anything, a dangling link included, already has that name (errno EEXIST is kept).
    static void CreateNew(const QString &path);
    // Copies the bytes of `source` into `destination`, which must not be a link; an existing
    // destination is truncated first, a missing one created with `mode`.
    static void CopyFileContents(const QString &source, const QString &destination, mode_t mode);
    // The permission bits of an existing file (0600 when they cannot be read).
    static mode_t PermissionsOf(const QString &path);
    static void SyncFile(const QString &path);
    static void SyncFolderOf(const QString &path);
    // rename(2): replaces `to` atomically.
    static void Rename(const QString &from, const QString &to);
};

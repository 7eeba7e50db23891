#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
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

// Who a name on disk is: device and inode as lstat(2) gives them.
struct FileIdentity
{
    dev_t Device = 0;
    ino_t Inode = 0;
    bool IsValid() const { return Inode != 0; }
    bool operator==(const FileIdentity &) const = default;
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
    // Creates a new empty file with `mode` less the umask (by default for its owner only);
    // fails when anything, a dangling link included, already has that name (errno EEXIST is kept).
    static void CreateNew(const QString &path, mode_t mode = 0600);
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

    // Removes a leftover temp file of ours at `path`: only a regular file or a symbolic link
    // owned by this user (a link is removed itself, never followed). True when the name is free
    // afterwards; false when something else has it (left alone).
    static bool RemoveOwnLeftover(const QString &path);
    // The file a data-file path names: links followed, as an absolute path. A path that does not
    // resolve is returned absolute as it is.
    static QString RealFilePath(const QString &path);
    // How many names the file at `path` has (links followed); 0 when it cannot be read.
    static qint64 HardLinkCount(const QString &path);
    // The identity of the name itself (a link is not followed); invalid when nothing has it.
    static FileIdentity IdentityOf(const QString &path);
    // Removes `path` only when it is still the file with `identity`; true when removed.
    static bool RemoveIfSame(const QString &path, const FileIdentity &identity);

    // Copies `source` to `backup`, which must be a free name (never replaced, never followed
    // through a link), with the source's permissions. The copy is built under
    // PartialBackupPath(backup), synced, read back, and only a copy whose SHA-256 equals the
    // source's is moved to `backup` (a rename that never replaces). `origin` is stored with it so
    // that a leftover of this program can be told from a user's file of the same name. On
    // failure nothing of the backup remains and FileOpError is thrown (EEXIST when the name is
    // taken); a crash leaves at most the partial file, which RemoveStaleTempFiles removes.
    static FileIdentity CreateVerifiedBackup(const QString &source, const QString &backup,
                                             const QString &origin);
    // "<backup>.quorvell-partial": where a backup is built until it is verified.
    static QString PartialBackupPath(const QString &backup);
    // Test-only: runs after each block copied into a partial backup ("block"); a throw fails the
    // copy there. Null removes it.
    static void SetBackupStepHookForTests(std::function<void(const char *step)> hook);
    // The origin stored by CreateVerifiedBackup with the regular file `path` owned by this user;
    // null when it is not such a backup.
    static QString BackupOrigin(const QString &path);

    // Removes what a password operation or a year-end close on `dataFilePath` may have left
    // behind when the program died midway (".src.tmp", ".encrypted.tmp", ".rekey.tmp",
    // ".carryforward.tmp" and their "-journal"; the partial ".backup" of a close that died while
    // copying; a ".backup" marked as the close's own, with the temp file of the new file it
    // names); returns the paths removed. Only to be called while
    // holding the data file's lock.
    static QStringList RemoveStaleTempFiles(const QString &dataFilePath);
};

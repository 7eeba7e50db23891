#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <unistd.h>

// Whole-file helpers for tests that prepare or inspect files on disk.

// The file's bytes; empty when it cannot be read.
inline QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes `bytes` as the whole file, creating its folder first.
inline void WriteAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Makes a folder refuse new files until Undo() or destruction. Root ignores permission bits, so
// as root the folder is made immutable instead; Applied() is false when that is not possible here.
class ScopedReadOnlyFolder
{
public:
    explicit ScopedReadOnlyFolder(const QString &folder) : _folder(folder), _root(::geteuid() == 0)
    {
        if (_root)
            _applied = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), _folder}) == 0;
        else {
            QFile::setPermissions(_folder, QFile::ReadOwner | QFile::ExeOwner);
            _applied = true;
        }
    }
    ~ScopedReadOnlyFolder() { Undo(); }
    ScopedReadOnlyFolder(const ScopedReadOnlyFolder &) = delete;
    ScopedReadOnlyFolder &operator=(const ScopedReadOnlyFolder &) = delete;

    bool Applied() const { return _applied; }
    void Undo()
    {
        if (!_applied) return;
        _applied = false;
        if (_root)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), _folder});
        else
            QFile::setPermissions(_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private:
    QString _folder;
    bool _root;
    bool _applied = false;
};

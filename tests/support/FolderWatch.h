#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <sys/inotify.h>
#include <unistd.h>

// Watches one folder with inotify and reports which names were taken away (deleted, or
// renamed to another name). A file replaced by rename(2) is not taken away: its name only
// receives the new file.
class FolderWatch
{
public:
    explicit FolderWatch(const QString &folder) : _fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (_fd >= 0)
            ::inotify_add_watch(_fd, QFile::encodeName(folder).constData(), IN_DELETE | IN_MOVED_FROM);
    }
    ~FolderWatch()
    {
        if (_fd >= 0) ::close(_fd);
    }
    FolderWatch(const FolderWatch &) = delete;
    FolderWatch &operator=(const FolderWatch &) = delete;

    bool Valid() const { return _fd >= 0; }

    // Names taken away since the watch began or since the last call.
    QStringList Removed()
    {
        QStringList names;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(_fd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0) names << QFile::decodeName(event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    int _fd;
};

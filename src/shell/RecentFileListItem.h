#pragma once

#include <QString>

// One entry of the start page's recent-files list.
class RecentFileListItem
{
public:
    RecentFileListItem(const QString &accessPath, const QString &displayPath)
        : _accessPath(accessPath), _displayPath(FormatDisplayPath(displayPath))
    {
    }

    // The path as stored in the user settings; handed to the open and remove commands.
    QString AccessPath() const { return _accessPath; }
    QString DisplayPath() const { return _displayPath; }

    // A document-portal path shows only its file name; every other path shows in full.
    static QString FormatDisplayPath(const QString &path);

    bool operator==(const RecentFileListItem &other) const = default;

private:
    QString _accessPath;
    QString _displayPath;
};

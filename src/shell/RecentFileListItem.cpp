/*
 * Shortens a document-portal path to the text after its last slash, or keeps it whole if that text
 * is blank.
 */
#include "shell/RecentFileListItem.h"

#include "core/DocumentPortalPathResolver.h"

QString RecentFileListItem::FormatDisplayPath(const QString &path)
{
    if (!LinuxDocumentPortalPathResolver::TryGetDocumentPortalDocumentId(path)) return path;
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return name.trimmed().isEmpty() ? path : name;
}

/*
 * Turns an errno value, or Qt's file error class when that value is 0, into a resource key and the
 * localized text behind it. Key makes the choice; Text looks the message up at once, while
 * Deferred wraps the same key and parameters for a message built later. Nothing is stored between
 * calls.
 */
#include "core/FileErrorReason.h"

#include <cerrno>

#include "core/LocalizedException.h"

namespace {

// Shared by Key, Deferred and Text: the latter two compare against it to decide whether the
// message gets the number as its parameter.
const QString SystemKey = QStringLiteral("FileErrorReason_System");

} // namespace

QString FileErrorReason::Key(int systemError, QFileDevice::FileError fileError)
{
    switch (systemError) {
    case EACCES:
    case EPERM:
        return QStringLiteral("FileErrorReason_PermissionDenied");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("FileErrorReason_NotFound");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("FileErrorReason_TooManyOpenFiles");
    case ENOMEM:
        return QStringLiteral("FileErrorReason_OutOfResources");
    case EIO:
        return QStringLiteral("FileErrorReason_InputOutput");
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return QStringLiteral("FileErrorReason_NoSpace");
    case EROFS:
        return QStringLiteral("FileErrorReason_ReadOnlyFileSystem");
    case EEXIST:
        return QStringLiteral("FileErrorReason_AlreadyExists");
    // Zero is the only value that leaves this switch without returning, so only then does
    // fileError count.
    case 0:
        break;
    // An unlisted number wins over fileError: ELOOP with OpenError gives SystemKey, and Text then
    // passes ELOOP's number to the message.
    default:
        return SystemKey;
    }
    switch (fileError) {
    case QFileDevice::PermissionsError:
        return QStringLiteral("FileErrorReason_PermissionDenied");
    case QFileDevice::ResourceError:
        return QStringLiteral("FileErrorReason_OutOfResources");
    case QFileDevice::ReadError:
        return QStringLiteral("FileErrorReason_Read");
    case QFileDevice::OpenError:
        return QStringLiteral("FileErrorReason_Open");
    default:
        return QStringLiteral("FileErrorReason_Unknown");
    }
}

QVariant FileErrorReason::Deferred(int systemError, QFileDevice::FileError fileError)
{
    const QString key = Key(systemError, fileError);
    return LocalizedException::Nested(
        LocalizedException(key, key == SystemKey ? QVariantList{systemError} : QVariantList{}));
}

QString FileErrorReason::Text(int systemError, QFileDevice::FileError fileError)
{
    const QString key = Key(systemError, fileError);
    return LocalizedException::GetLocalizedMessage(key, key == SystemKey ? QVariantList{systemError}
                                                                         : QVariantList{});
}

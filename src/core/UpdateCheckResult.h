#pragma once

#include <QtGlobal>

// Outcome of the manual update check. The program only tells the user that a newer release
// exists; it never downloads or installs one, so UpdateDownloaded is never reported.
enum class UpdateCheckResult : qint32 {
    UpToDate = 0,
    UpdateDownloaded = 1,
    Error = 2,
    UpdateAvailable = 3,
};

#include "core/FileErrorReason.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "CoreTestSupport.h"
#include "core/General.h"

// The reason comes from the system error number when there is one and from Qt's error class
// otherwise; a number without a text of its own is kept, so the user can still look it up.
TEST(FileErrorReasonTest, ReasonFollowsTheSystemErrorThenQtsErrorClass)
{
    ScopedCulture culture("de_DE");
    General::ClearResourceCache();
    struct Case
    {
        int SystemError;
        QFileDevice::FileError FileError;
        const char *Expected;
    };
    const Case cases[] = {
        {EACCES, QFileDevice::OpenError, "Zugriff verweigert"},
        {0, QFileDevice::PermissionsError, "Zugriff verweigert"},
        {ENOENT, QFileDevice::OpenError, "Datei nicht gefunden"},
        {EMFILE, QFileDevice::ResourceError, "zu viele geöffnete Dateien"},
        {EIO, QFileDevice::ReadError, "Ein-/Ausgabefehler"},
        {0, QFileDevice::ReadError, "Lesefehler"},
        {0, QFileDevice::OpenError, "Öffnen fehlgeschlagen"},
        {ENOSPC, QFileDevice::ReadError, "nicht genügend Speicherplatz"},
        {EFBIG, QFileDevice::NoError, "nicht genügend Speicherplatz"},
        {EROFS, QFileDevice::NoError, "schreibgeschütztes Dateisystem"},
        {EEXIST, QFileDevice::NoError, "Datei existiert bereits"},
        {EXDEV, QFileDevice::NoError, "Systemfehler 18"},
        {0, QFileDevice::UnspecifiedError, "unbekannter Fehler"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Expected);
        EXPECT_EQ(FileErrorReason::Text(c.SystemError, c.FileError), QString::fromUtf8(c.Expected));
    }
    General::ClearResourceCache();
}

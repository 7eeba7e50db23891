#pragma once

#include <QFileDevice>
#include <QString>
#include <QVariant>

// Why a file could not be opened or read, in the language the program shows. QFile's own
// errorString() is the C library's English text, and Qt's translations of it need not be
// installed, so the reason is taken from the system error number and the text from our tables.
class FileErrorReason
{
public:
    FileErrorReason() = delete;

    // Resource key for `systemError` (an errno value, 0 when unknown); when the number is 0 or
    // names nothing the user can act on, Qt's error class `fileError` decides.
    static QString Key(int systemError, QFileDevice::FileError fileError);
    // The text of Key() in the current language; an unexpected system error keeps its number.
    static QString Text(int systemError, QFileDevice::FileError fileError);
    // Text() as a parameter of a LocalizedException: made when that one's message is, so a
    // worker that fails reads no language.
    static QVariant Deferred(int systemError, QFileDevice::FileError fileError);
};

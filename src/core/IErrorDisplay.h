#pragma once

#include <QString>

// Shows an error message to the user inside the main window. The shell registers its
// implementation with LocalizedException::SetErrorDisplay at start-up; until then errors fall
// back to a message box.
class IErrorDisplay
{
public:
    virtual ~IErrorDisplay() = default;
    // Returns false when no main window can show it (the caller then falls back).
    // Throwing is allowed; the caller falls back as well.
    virtual bool ShowErrorDialog(const QString &title, const QString &message) = 0;
};

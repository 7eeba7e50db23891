#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "core/TemplateDialogRequest.h"

// Defined by the template dialog; the helper only passes it through to the opener's callback.
struct SavedTemplateData;

// The two functions of a progress message: report a percentage, and take the message down.
// Both may be called from any thread and do nothing once the message is gone.
struct ProgressDialogHandles
{
    std::function<void(int)> Report;
    std::function<void()> Close;
};

// What the main window's view model offers to code below the shell. The shell registers its
// implementation with OverlayDialogHelper::SetHost at start-up.
class IOverlayDialogHost
{
public:
    virtual ~IOverlayDialogHost() = default;

    virtual void ShowErrorMessage(const QString &message, const QString &title) = 0;
    virtual void ShowInformationMessage(const QString &message, const QString &title) = 0;
    virtual void ShowWarningMessage(const QString &message, const QString &title) = 0;
    // The callback receives the answer exactly once.
    virtual void ShowConfirmationMessage(const QString &title, const QString &message,
                                         std::function<void(bool)> callback) = 0;
    // The same question with Cancel as its default answer (the first focus, and Return).
    // A host without one asks the ordinary question.
    virtual void ShowCautiousConfirmationMessage(const QString &title, const QString &message,
                                                 std::function<void(bool)> callback)
    {
        ShowConfirmationMessage(title, message, std::move(callback));
    }
    virtual void ShowConfirmationWithCheckbox(const QString &title, const QString &message,
                                              const QString &checkboxText,
                                              std::function<void(bool, bool)> callback,
                                              const QString &okButtonText,
                                              const QString &cancelButtonText) = 0;
    virtual ProgressDialogHandles ShowProgressDialog(const QString &title, const QString &message) = 0;
    // A new template when the request names none; onSaved runs once the template is stored.
    virtual void OpenTemplateDialogWithData(const TemplateDialogRequest &request,
                                            std::function<void(const SavedTemplateData &)> onSaved) = 0;
};

// The static entry through which code without a reference to the shell shows messages, asks
// questions or shows progress. Without a registered host (before the main window exists) nothing
// is shown and the defaults below are answered.
// UI thread only; answers arrive through callbacks, never by waiting.
class OverlayDialogHelper
{
public:
    OverlayDialogHelper() = delete;

    // Not owned; nullptr unregisters.
    static void SetHost(IOverlayDialogHost *host);
    static IOverlayDialogHost *GetMainWindowViewModel();

    static void ShowErrorMessage(const QString &message, const QString &title = QString());
    // Returns at once: true when the error was handed to the main window, false without one.
    static bool ShowErrorDialog(const QString &title, const QString &message);
    static void ShowInformationMessage(const QString &message, const QString &title = QString());
    static void ShowWarningMessage(const QString &message, const QString &title = QString());
    // onAnswer runs once: the user's answer, or false at once without a main window.
    static void ShowConfirmationDialog(const QString &title, const QString &message,
                                       std::function<void(bool)> onAnswer);
    // As ShowConfirmationDialog, for a "yes" whose harm goes unnoticed: Return answers "no".
    static void ShowCautiousConfirmationDialog(const QString &title, const QString &message,
                                               std::function<void(bool)> onAnswer);
    // onAnswer(confirmed, checkbox checked) runs once; (false, false) without a main window.
    static void ShowConfirmationDialogWithCheckbox(const QString &title, const QString &message,
                                                   const QString &checkboxText, const QString &okButtonText,
                                                   const QString &cancelButtonText,
                                                   std::function<void(bool, bool)> onAnswer);
    // Two empty functions without a main window; callers must test them.
    static ProgressDialogHandles ShowProgressDialog(const QString &title, const QString &message);
};

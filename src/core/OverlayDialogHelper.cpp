/*
 * Passes messages, questions and progress requests on to one registered host pointer, which every
 * request reads afresh. With no host, messages are dropped, questions are answered with no on the
 * spot and progress yields empty handles. Each question wraps its callback in Once before it looks
 * for the host, so both paths share the same guard.
 */
#include "core/OverlayDialogHelper.h"

#include <memory>

namespace {

// Returns a reference to the pointer, so that SetHost can assign through it; no lock guards it.
IOverlayDialogHost *&Host()
{
    static IOverlayDialogHost *host = nullptr;
    return host;
}

// Wraps a callback so that it runs at most once, whatever the host does.
template <typename... Args>
std::function<void(Args...)> Once(std::function<void(Args...)> fn)
{
    // Shared because copying a std::function copies its target: with the callback held by value,
    // each copy of the wrapper could fire once.
    auto pending = std::make_shared<std::function<void(Args...)>>(std::move(fn));
    return [pending](Args... args) {
        // A caller's empty callback also ends here and is ignored.
        if (!*pending) return;
        // Taken out and cleared before the call, so a callback that sets off the same answer again
        // finds nothing to run.
        auto call = std::move(*pending);
        *pending = nullptr;
        call(args...);
    };
}

} // namespace

void OverlayDialogHelper::SetHost(IOverlayDialogHost *host)
{
    Host() = host;
}

IOverlayDialogHost *OverlayDialogHelper::GetMainWindowViewModel()
{
    return Host();
}

void OverlayDialogHelper::ShowErrorMessage(const QString &message, const QString &title)
{
    if (auto *host = GetMainWindowViewModel()) host->ShowErrorMessage(message, title);
}

bool OverlayDialogHelper::ShowErrorDialog(const QString &title, const QString &message)
{
    auto *host = GetMainWindowViewModel();
    if (!host) return false;
    host->ShowErrorMessage(message, title);
    return true;
}

void OverlayDialogHelper::ShowInformationMessage(const QString &message, const QString &title)
{
    if (auto *host = GetMainWindowViewModel()) host->ShowInformationMessage(message, title);
}

void OverlayDialogHelper::ShowWarningMessage(const QString &message, const QString &title)
{
    if (auto *host = GetMainWindowViewModel()) host->ShowWarningMessage(message, title);
}

void OverlayDialogHelper::ShowConfirmationDialog(const QString &title, const QString &message,
                                                 std::function<void(bool)> onAnswer)
{
    auto answer = Once(std::move(onAnswer));
    auto *host = GetMainWindowViewModel();
    if (!host) {
        // Runs before this method returns, so the caller's state must be ready by then.
        answer(false);
        return;
    }
    host->ShowConfirmationMessage(title, message, answer);
}

void OverlayDialogHelper::ShowCautiousConfirmationDialog(const QString &title, const QString &message,
                                                         std::function<void(bool)> onAnswer)
{
    auto answer = Once(std::move(onAnswer));
    auto *host = GetMainWindowViewModel();
    if (!host) {
        answer(false);
        return;
    }
    host->ShowCautiousConfirmationMessage(title, message, answer);
}

void OverlayDialogHelper::ShowConfirmationDialogWithCheckbox(const QString &title, const QString &message,
                                                             const QString &checkboxText,
                                                             const QString &okButtonText,
                                                             const QString &cancelButtonText,
                                                             std::function<void(bool, bool)> onAnswer)
{
    auto answer = Once(std::move(onAnswer));
    auto *host = GetMainWindowViewModel();
    if (!host) {
        answer(false, false);
        return;
    }
    // The host takes the callback before the button texts; swapped texts would still compile.
    host->ShowConfirmationWithCheckbox(title, message, checkboxText, answer, okButtonText, cancelButtonText);
}

ProgressDialogHandles OverlayDialogHelper::ShowProgressDialog(const QString &title, const QString &message)
{
    auto *host = GetMainWindowViewModel();
    // Calling either empty function would throw std::bad_function_call.
    if (!host) return {};
    return host->ShowProgressDialog(title, message);
}

#pragma once

#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/IErrorDisplay.h"
#include "core/LocalizedException.h"
#include "core/OverlayDialogHelper.h"
#include "support/NullDialogHost.h"

// Stands in for the main window while it lives: records the errors and questions the code
// under test shows, and answers the questions at once with AutoAnswer or, when that is unset,
// keeps them until the test calls Answer. A question with a check box is always declined.
class RecordingDialogHost : public NullDialogHost, public IErrorDisplay
{
public:
    RecordingDialogHost()
    {
        OverlayDialogHelper::SetHost(this);
        LocalizedException::SetErrorDisplay(this);
    }
    ~RecordingDialogHost() override
    {
        OverlayDialogHelper::SetHost(nullptr);
        LocalizedException::SetErrorDisplay(nullptr);
    }
    RecordingDialogHost(const RecordingDialogHost &) = delete;
    RecordingDialogHost &operator=(const RecordingDialogHost &) = delete;

    std::optional<bool> AutoAnswer;
    QStringList Questions;
    std::vector<std::function<void(bool)>> Pending;
    QStringList Errors;
    QStringList Warnings; // "title: message"

    // Gives the kept questions their answer.
    void Answer(bool yes)
    {
        auto pending = std::move(Pending);
        for (auto &callback : pending)
            callback(yes);
    }

    void ShowErrorMessage(const QString &message, const QString &) override { Errors << message; }
    void ShowWarningMessage(const QString &message, const QString &title) override
    {
        Warnings << title + QStringLiteral(": ") + message;
    }
    void ShowConfirmationMessage(const QString &, const QString &message,
                                 std::function<void(bool)> callback) override
    {
        Questions << message;
        if (AutoAnswer)
            callback(*AutoAnswer);
        else
            Pending.push_back(std::move(callback));
    }
    void ShowConfirmationWithCheckbox(const QString &, const QString &, const QString &,
                                      std::function<void(bool, bool)> callback, const QString &,
                                      const QString &) override
    {
        callback(false, false);
    }
    bool ShowErrorDialog(const QString &, const QString &message) override
    {
        Errors << message;
        return true;
    }
};

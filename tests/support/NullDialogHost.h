/*
 * Implements the dialog host interface with empty bodies, so a test host derived from it overrides
 * just the calls it cares about.
 */
#pragma once

#include "core/OverlayDialogHelper.h"

// A dialog host that shows nothing and answers nothing; test hosts override what they watch.
class NullDialogHost : public IOverlayDialogHost
{
public:
    void ShowErrorMessage(const QString &, const QString &) override {}
    void ShowInformationMessage(const QString &, const QString &) override {}
    void ShowWarningMessage(const QString &, const QString &) override {}
    // The callback is dropped without being called, so whatever the caller put in it does not run,
    // neither as a yes nor as a no.
    void ShowConfirmationMessage(const QString &, const QString &, std::function<void(bool)>) override {}
    void ShowConfirmationWithCheckbox(const QString &, const QString &, const QString &,
                                      std::function<void(bool, bool)>, const QString &,
                                      const QString &) override
    {
    }
    // Hands back value-initialised handles, since no dialog was opened.
    ProgressDialogHandles ShowProgressDialog(const QString &, const QString &) override { return {}; }
    void OpenTemplateDialogWithData(const TemplateDialogRequest &,
                                    std::function<void(const SavedTemplateData &)>) override
    {
    }
};

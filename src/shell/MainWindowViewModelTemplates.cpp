// Hosting of the template dialog: new, edit, view and delete, and the dialog opened with the
// values of a transaction.
#include <utility>

#include "controls/GlobalFocusTracker.h"
#include "shell/MainWindowViewModel.h"
#include "shell/MainWindowViewModelSupport.h"
#include "templates/TemplatePanelViewModel.h"

using MainWindowViewModelSupport::Res;

// Takes the edit path with id 0 and an empty name. The empty name is what makes the dialog a new
// one there, so it must stay empty.
void MainWindowViewModel::OpenNewTemplateDialogWithData(
    std::optional<int> sourceAccountId, std::optional<int> targetAccountId, const QString &text, Money amount,
    std::function<void(const SavedTemplateData &)> callback, const QString &importRawTxt,
    const QString &importPattern1, const QString &importPattern2, const QString &importPattern3,
    std::optional<double> importMatchAmount, std::optional<double> importAmountTolerancePercent,
    bool isSourceAccountLocked, bool isTargetAccountLocked)
{
    OpenEditTemplateDialogWithData(0, QString(), sourceAccountId, targetAccountId, text, amount,
                                   std::move(callback), importRawTxt, importPattern1, importPattern2,
                                   importPattern3, importMatchAmount, importAmountTolerancePercent,
                                   isSourceAccountLocked, isTargetAccountLocked);
}

// Opens the dialog prefilled from a transaction and reports the saved data through callback.
// Without a database it returns silently, and callback is never called.
void MainWindowViewModel::OpenEditTemplateDialogWithData(
    int templateId, const QString &templateName, std::optional<int> sourceAccountId,
    std::optional<int> targetAccountId, const QString &text, Money amount,
    std::function<void(const SavedTemplateData &)> callback, const QString &importRawTxt,
    const QString &importPattern1, const QString &importPattern2, const QString &importPattern3,
    std::optional<double> importMatchAmount, std::optional<double> importAmountTolerancePercent,
    bool isSourceAccountLocked, bool isTargetAccountLocked)
{
    if (!DbInterface()) return;
    GlobalFocusTracker::ReleaseStickyHeaderLatchForModal();
    // The name decides the mode, not the id: id 7 with an empty name still gives the "NewTemplate"
    // title and isEdit false.
    const bool isEdit = !templateName.isEmpty();
    // The last argument is false because the data signal connected below does the closing itself;
    // the plain completion signal is left unconnected. This call also sets
    // _templatePanelViewModel, which the following lines rely on.
    SetTemplateDialog(Res(isEdit ? "EditTemplate" : "NewTemplate"),
                      new ::TemplatePanelViewModel(DbInterface(), isEdit, templateId, templateName, this),
                      false);
    _templatePanelViewModel->PreFillFromTransaction(
        sourceAccountId, targetAccountId, text, amount, importRawTxt, importPattern1, importPattern2,
        importPattern3, importMatchAmount, importAmountTolerancePercent);
    _templatePanelViewModel->SetIsSourceAccountLocked(isSourceAccountLocked);
    _templatePanelViewModel->SetIsTargetAccountLocked(isTargetAccountLocked);
    connect(_templatePanelViewModel, &::TemplatePanelViewModel::TemplateOperationCompletedWithData, this,
            [this, callback](const SavedTemplateData &data) {
                // Closing drops this connection; keep the callback past it.
                const auto done = callback;
                // Passing true hides the overlay and drops the dialog before the callback runs, so
                // a callback that opens another template dialog won't have it closed by this
                // handler.
                OnTemplateOperationCompleted(true);
                if (done) done(data);
            });
    // Shown last, once the fields are filled and the account locks are set.
    SetOverlayVisible(OverlayId::Template, true);
}

void MainWindowViewModel::OpenNewTemplateDialog()
{
    if (!DbInterface()) return;
    GlobalFocusTracker::ReleaseStickyHeaderLatchForModal();
    // With true, plain completion closes the dialog through OnTemplateOperationCompleted, since no
    // caller waits for data.
    SetTemplateDialog(Res("NewTemplate"),
                      new ::TemplatePanelViewModel(DbInterface(), false, 0, QString(), this), true);
    SetOverlayVisible(OverlayId::Template, true);
}

void MainWindowViewModel::OpenEditTemplateDialog(const QString &templateName)
{
    if (!DbInterface() || templateName.isEmpty()) return;
    GlobalFocusTracker::ReleaseStickyHeaderLatchForModal();
    // Under write protection the title is put together from two resources: texts "View template"
    // and "Read only" would give "View template [Read only]".
    const QString title =
        _isWriteProtected ? Res("ViewTemplate") + QStringLiteral(" [") + Res("ReadOnly") + QStringLiteral("]")
                          : Res("EditTemplate");
    auto *dialog = new ::TemplatePanelViewModel(DbInterface(), true, 0, templateName, this);
    // Set before the dialog is published in SetTemplateDialog, so whoever reacts to that
    // notification already finds the read-only state.
    dialog->SetIsReadOnly(_isWriteProtected);
    SetTemplateDialog(title, dialog, true);
    SetOverlayVisible(OverlayId::Template, true);
}

void MainWindowViewModel::OpenDeleteTemplateDialog(const QString &templateName)
{
    if (!DbInterface() || templateName.isEmpty()) return;
    ::TemplatePanelViewModel::ShowDeleteAsync(DbInterface(), templateName);
}

// Makes dialog the current one, replacing any earlier dialog, and wires its signals. It doesn't
// show the overlay; callers do that afterwards, when their own setup is done.
void MainWindowViewModel::SetTemplateDialog(const QString &title, ::TemplatePanelViewModel *dialog,
                                            bool closeOnCompleted)
{
    // Must come before the assignment below, or the new dialog would be dropped and the old one
    // left connected. When a dialog is replaced, the property is raised twice: once with null and
    // once with the new dialog.
    DropTemplateDialog();
    SetOverlayTitle(OverlayId::Template, title);
    _templatePanelViewModel = dialog;
    if (closeOnCompleted)
        connect(dialog, &::TemplatePanelViewModel::TemplateOperationCompleted, this,
                &MainWindowViewModel::OnTemplateOperationCompleted);
    connect(dialog, &::TemplatePanelViewModel::Cancelled, this,
            &MainWindowViewModel::OnTemplatePanelCancelled);
    connect(dialog, &::TemplatePanelViewModel::CreateAccountRequested, this,
            &MainWindowViewModel::OnCreateAccountFromTemplatePanel);
    _templateRequester = dialog;
    Raise(QStringLiteral("TemplatePanelViewModel"));
}

// Ends the current dialog, if there is one, and leaves the overlay's visibility alone; callers
// hide it themselves. A second call finds null and does nothing.
void MainWindowViewModel::DropTemplateDialog()
{
    if (!_templatePanelViewModel) return;
    ::TemplatePanelViewModel *dialog = _templatePanelViewModel;
    // Cleared before Dispose, so a call that comes back in here during teardown returns at once.
    _templatePanelViewModel = nullptr;
    // Cleared only if it still points to this dialog, so a different requester is kept.
    if (_templateRequester == dialog) _templateRequester = nullptr;
    // Removes every connection from the dialog to this object, lambdas with this as context
    // included, so nothing emitted during Dispose comes back here.
    disconnect(dialog, nullptr, this, nullptr);
    dialog->Dispose();
    // It may be ending inside its own signal.
    dialog->deleteLater();
    Raise(QStringLiteral("TemplatePanelViewModel"));
}

void MainWindowViewModel::OnTemplateOperationCompleted(bool success)
{
    SetOverlayVisible(OverlayId::Template, false);
    // After a failure the overlay is hidden but the view model stays in place, until a later
    // SetTemplateDialog or cancel drops it.
    if (success) DropTemplateDialog();
}

void MainWindowViewModel::OnTemplatePanelCancelled()
{
    SetOverlayVisible(OverlayId::Template, false);
    DropTemplateDialog();
}

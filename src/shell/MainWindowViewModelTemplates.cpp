// Hosting of the template dialog: new, edit, view and delete, and the dialog opened with the
// values of a transaction.
#include <utility>

#include "controls/GlobalFocusTracker.h"
#include "shell/MainWindowViewModel.h"
#include "shell/MainWindowViewModelSupport.h"
#include "templates/TemplatePanelViewModel.h"

void MainWindowViewModel::OpenTemplateDialogWithData(const TemplateDialogRequest &request,
                                                     std::function<void(const SavedTemplateData &)> onSaved)
{
    if (!DbInterface()) return;
    GlobalFocusTracker::ReleaseStickyHeaderLatchForModal();
    const bool isEdit = !request.TemplateName.isEmpty();
    SetTemplateDialog(
        Res(isEdit ? "EditTemplate" : "NewTemplate"),
        new ::TemplatePanelViewModel(DbInterface(), isEdit, request.TemplateId, request.TemplateName, this),
        false);
    _templatePanelViewModel->PreFillFromTransaction(request);
    _templatePanelViewModel->SetIsSourceAccountLocked(request.IsSourceAccountLocked);
    _templatePanelViewModel->SetIsTargetAccountLocked(request.IsTargetAccountLocked);
    connect(_templatePanelViewModel, &::TemplatePanelViewModel::TemplateOperationCompletedWithData, this,
            [this, onSaved](const SavedTemplateData &data) {
                // Closing drops this connection; keep the callback past it.
                const auto done = onSaved;
                OnTemplateOperationCompleted(true);
                if (done) done(data);
            });
    SetOverlayVisible(OverlayId::Template, true);
}

void MainWindowViewModel::OpenNewTemplateDialog()
{
    if (!DbInterface()) return;
    GlobalFocusTracker::ReleaseStickyHeaderLatchForModal();
    SetTemplateDialog(Res("NewTemplate"),
                      new ::TemplatePanelViewModel(DbInterface(), false, 0, QString(), this), true);
    SetOverlayVisible(OverlayId::Template, true);
}

void MainWindowViewModel::OpenEditTemplateDialog(const QString &templateName)
{
    if (!DbInterface() || templateName.isEmpty()) return;
    GlobalFocusTracker::ReleaseStickyHeaderLatchForModal();
    const QString title =
        _isWriteProtected ? Res("ViewTemplate") + QStringLiteral(" [") + Res("ReadOnly") + QStringLiteral("]")
                          : Res("EditTemplate");
    auto *dialog = new ::TemplatePanelViewModel(DbInterface(), true, 0, templateName, this);
    dialog->SetIsReadOnly(_isWriteProtected);
    SetTemplateDialog(title, dialog, true);
    SetOverlayVisible(OverlayId::Template, true);
}

void MainWindowViewModel::OpenDeleteTemplateDialog(const QString &templateName)
{
    if (!DbInterface() || templateName.isEmpty()) return;
    ::TemplatePanelViewModel::ShowDeleteAsync(DbInterface(), templateName);
}

void MainWindowViewModel::SetTemplateDialog(const QString &title, ::TemplatePanelViewModel *dialog,
                                            bool closeOnCompleted)
{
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

void MainWindowViewModel::DropTemplateDialog()
{
    if (!_templatePanelViewModel) return;
    ::TemplatePanelViewModel *dialog = _templatePanelViewModel;
    _templatePanelViewModel = nullptr;
    if (_templateRequester == dialog) _templateRequester = nullptr;
    disconnect(dialog, nullptr, this, nullptr);
    dialog->Dispose();
    // It may be ending inside its own signal.
    dialog->deleteLater();
    Raise(QStringLiteral("TemplatePanelViewModel"));
}

void MainWindowViewModel::OnTemplateOperationCompleted(bool success)
{
    SetOverlayVisible(OverlayId::Template, false);
    if (success) DropTemplateDialog();
}

void MainWindowViewModel::OnTemplatePanelCancelled()
{
    SetOverlayVisible(OverlayId::Template, false);
    DropTemplateDialog();
}

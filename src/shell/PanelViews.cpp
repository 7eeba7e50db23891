/*
 * Puts a newly built view into an overlay frame each time the dialog view model behind it is
 * replaced or dropped. Attach registers one binding per dialog and takes the view models from
 * three sources: Panels(), CsvImport() and YearEndClose(). Follow serves the dialogs that use at
 * most the frame's OK and Cancel slots, while the transaction dialog of an import line is bound by
 * hand because it also needs the Apply slot. The callbacks hold their source as a plain pointer
 * and ask it for the current view model when they run, so they must not outlive that source.
 */
#include "shell/PanelViews.h"

#include <QLabel>
#include <QVBoxLayout>

#include <functional>

#include "controls/DialogActionBar.h"
#include "controls/DraggableOverlay.h"
#include "controls/OverlayHost.h"
#include "core/General.h"
#include "dialogs/AboutPanel.h"
#include "dialogs/AboutPanelViewModel.h"
#include "dialogs/CarryForwardOptionsPanel.h"
#include "dialogs/CarryForwardOptionsPanelViewModel.h"
#include "dialogs/DatabaseSettingsPanel.h"
#include "dialogs/DatabaseSettingsPanelViewModel.h"
#include "dialogs/DialogViewKit.h"
#include "dialogs/DisclaimerPanel.h"
#include "dialogs/DisclaimerPanelViewModel.h"
#include "dialogs/SettingsPanel.h"
#include "dialogs/SettingsPanelViewModel.h"
#include "dialogs/UnusedAccountsPanel.h"
#include "dialogs/UnusedAccountsPanelViewModel.h"
#include "import/CsvImportPanel.h"
#include "import/ImportRulesPanel.h"
#include "mvvm/Bindings.h"
#include "shell/CsvImportHosting.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowViewModel.h"
#include "shell/PanelHosting.h"
#include "shell/YearEndCloseFlow.h"
#include "transactions/TransactionPanel.h"

namespace {

// Rebuilds the frame's content whenever `property` changes on `source`: `build` makes the view
// and names the frame's OK and Cancel commands, or returns nullptr when the dialog is gone.
void Follow(ViewModelBase *source, const QString &property, OverlayHost *host,
            std::function<QWidget *(Command **ok, Command **cancel)> build)
{
    // Looked up once and captured by value, because the callback runs long after Follow has
    // returned.
    DraggableOverlay *frame = host->Overlay();
    Bind::Property(source, {property}, host, [frame, build] {
        // Both start as null, so a builder that leaves one unset clears the command the previous
        // dialog had put into that slot.
        Command *ok = nullptr;
        Command *cancel = nullptr;
        QWidget *view = build(&ok, &cancel);
        frame->SetOkCommand(ok);
        frame->SetCancelCommand(cancel);
        // A dropped dialog leaves no content behind (typed passwords included).
        frame->SetDialogContent(view);
    });
}

} // namespace

// The window's overlay hosts and the three sources must exist before this call, since they are
// dereferenced or captured here without a check.
void PanelViews::Attach(MainWindow *window, MainWindowViewModel *vm)
{
    PanelHosting *panels = vm->Panels();
    YearEndCloseFlow *flow = vm->YearEndClose();

    // The string is the name of the property whose change triggers a rebuild; the getter inside
    // the callback then supplies the value, so the two have to refer to the same dialog.
    Follow(panels, QStringLiteral("SettingsPanelViewModel"), window->SettingsOverlay,
           [panels](Command **ok, Command **cancel) -> QWidget * {
               SettingsPanelViewModel *dialog = panels->GetSettingsPanelViewModel();
               // Returning before the commands are read leaves both slots null, and Follow then
               // empties the frame.
               if (!dialog) return nullptr;
               auto *view = new SettingsPanel;
               view->SetDataContext(dialog);
               *ok = dialog->OkCommand();
               *cancel = dialog->CancelCommand();
               return view;
           });
    Follow(panels, QStringLiteral("DatabaseSettingsPanelViewModel"), window->DatabaseSettingsOverlay,
           [panels](Command **ok, Command **cancel) -> QWidget * {
               DatabaseSettingsPanelViewModel *dialog = panels->GetDatabaseSettingsPanelViewModel();
               if (!dialog) return nullptr;
               auto *view = new DatabaseSettingsPanel;
               view->SetDataContext(dialog);
               *ok = dialog->OkCommand();
               *cancel = dialog->CancelCommand();
               return view;
           });
    // The import dialog has Cancel only: Enter runs nothing in it.
    CsvImportHosting *csvImport = vm->CsvImport();
    // The Cancel command belongs to the hosting object and not to the dialog, but it is handed out
    // only while a dialog exists.
    Follow(csvImport, QStringLiteral("CsvImportPanelViewModel"), window->CsvImportOverlay,
           [csvImport](Command **, Command **cancel) -> QWidget * {
               CsvImportPanelViewModel *dialog = csvImport->GetCsvImportPanelViewModel();
               if (!dialog) return nullptr;
               auto *view = new CsvImportPanel;
               view->SetDataContext(dialog);
               *cancel = csvImport->CsvImportPanelCancelCommand();
               return view;
           });
    // The transaction dialog of an import line: Apply imports the line, Cancel stops the run.
    Bind::Property(csvImport, {QStringLiteral("TransactionPanelViewModel")}, window->TransactionOverlay,
                   [csvImport, frame = window->TransactionOverlay->Overlay()] {
                       // Follow has no Apply slot, so this binding fills the frame itself. The
                       // three commands come from the import hosting and are set whether or not
                       // there is a dialog; only the content depends on it.
                       TransactionPanelViewModel *dialog = csvImport->GetImportTransactionPanelViewModel();
                       frame->SetOkCommand(csvImport->TransactionPanelOkCommand());
                       frame->SetApplyCommand(csvImport->TransactionPanelApplyCommand());
                       frame->SetCancelCommand(csvImport->TransactionPanelCancelCommand());
                       frame->SetDialogContent(dialog ? new TransactionPanel(dialog) : nullptr);
                   });
    // The editor has no OK: Escape and the close button run its Close.
    Follow(panels, QStringLiteral("ImportRulesPanelViewModel"), window->ImportRulesOverlay,
           [panels](Command **, Command **cancel) -> QWidget * {
               ImportRulesPanelViewModel *dialog = panels->GetImportRulesPanelViewModel();
               if (!dialog) return nullptr;
               auto *view = new ImportRulesPanel;
               view->SetDataContext(dialog);
               *cancel = dialog->CloseCommand();
               return view;
           });
    Follow(panels, QStringLiteral("AboutPanelViewModel"), window->AboutOverlay,
           [panels](Command **ok, Command **cancel) -> QWidget * {
               AboutPanelViewModel *dialog = panels->GetAboutPanelViewModel();
               if (!dialog) return nullptr;
               auto *view = new AboutPanel;
               view->SetDataContext(dialog);
               *ok = dialog->OkCommand();
               *cancel = dialog->CancelCommand();
               return view;
           });
    // The terms end only through Accept or Decline: Enter, Escape and the close button do nothing.
    Follow(panels, QStringLiteral("DisclaimerPanelViewModel"), window->DisclaimerOverlay,
           [panels](Command **, Command **) -> QWidget * {
               // Both command parameters are unnamed and stay null, which is what disables Enter,
               // Escape and the close button in this frame.
               DisclaimerPanelViewModel *dialog = panels->GetDisclaimerPanelViewModel();
               if (!dialog) return nullptr;
               auto *view = new DisclaimerPanel;
               view->SetDataContext(dialog);
               return view;
           });
    // The year-end dialogs go on with Continue instead of OK, so ContinueCommand takes the frame's
    // OK slot here and in the binding below.
    Follow(flow, QStringLiteral("CarryForwardOptionsPanelViewModel"), window->CarryForwardOptionsOverlay,
           [flow](Command **ok, Command **cancel) -> QWidget * {
               CarryForwardOptionsPanelViewModel *dialog = flow->GetCarryForwardOptionsPanelViewModel();
               if (!dialog) return nullptr;
               auto *view = new CarryForwardOptionsPanel;
               view->SetDataContext(dialog);
               *ok = dialog->ContinueCommand();
               *cancel = dialog->CancelCommand();
               return view;
           });
    Follow(flow, QStringLiteral("UnusedAccountsPanelViewModel"), window->UnusedAccountsOverlay,
           [flow](Command **ok, Command **cancel) -> QWidget * {
               UnusedAccountsPanelViewModel *dialog = flow->GetUnusedAccountsPanelViewModel();
               if (!dialog) return nullptr;
               auto *view = new UnusedAccountsPanel;
               view->SetDataContext(dialog);
               *ok = dialog->ContinueCommand();
               *cancel = dialog->CancelCommand();
               return view;
           });
}

// The dialogs' registrations with the shell: one ShellPart each (see ShellHub.h).
#include <QLabel>
#include <QVBoxLayout>

#include <functional>

#include "accounts/AccountPanel.h"
#include "accounts/AccountPanelViewModel.h"
#include "controls/DialogActionBar.h"
#include "controls/DraggableOverlay.h"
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
#include "dialogs/NewFileWizard.h"
#include "dialogs/NewFileWizardViewModel.h"
#include "dialogs/PasswordInputPanel.h"
#include "dialogs/PasswordInputPanelViewModel.h"
#include "dialogs/SettingsPanel.h"
#include "dialogs/SettingsPanelViewModel.h"
#include "dialogs/UnusedAccountsPanel.h"
#include "dialogs/UnusedAccountsPanelViewModel.h"
#include "import/CsvImportPanel.h"
#include "import/ImportRulesPanel.h"
#include "mvvm/Bindings.h"
#include "shell/CsvImportHosting.h"
#include "shell/MainWindowViewModel.h"
#include "shell/PanelHosting.h"
#include "shell/ShellHub.h"
#include "shell/YearEndCloseFlow.h"
#include "templates/TemplatePanel.h"
#include "templates/TemplatePanelViewModel.h"
#include "transactions/TransactionFilterPanel.h"
#include "transactions/TransactionFilterPanelViewModel.h"
#include "transactions/TransactionPanel.h"
#include "transactions/TransactionPanelViewModel.h"

namespace {

using Id = ShellCommandId;
using View = std::function<void(MainWindowViewModel &, DraggableOverlay &)>;

// Rebuilds the frame's content whenever `property` changes on `source`: `build` makes the view
// and names the frame's OK and Cancel commands, or returns nullptr when the dialog is gone.
// A fresh view per dialog: its bindings end with the view model it was made for, and a dropped
// dialog leaves no content behind (typed passwords included).
void Follow(ViewModelBase *source, const QString &property, DraggableOverlay &frame,
            std::function<QWidget *(Command **ok, Command **cancel)> build)
{
    // The binding outlives this call, so the callback keeps a copied pointer to the frame instead
    // of the reference parameter.
    DraggableOverlay *target = &frame;
    Bind::Property(source, {property}, target, [target, build] {
        // Null is the default for both slots: a builder that returns early or names only one
        // command thereby removes what the previous dialog had set.
        Command *ok = nullptr;
        Command *cancel = nullptr;
        QWidget *view = build(&ok, &cancel);
        target->SetOkCommand(ok);
        target->SetCancelCommand(cancel);
        target->SetDialogContent(view);
    });
}

// A dialog whose view model has a data-context view and OK/Cancel commands.
template <typename ViewT, typename ModelT>
QWidget *Build(ModelT *dialog, Command *ok, Command *cancel, Command **okOut, Command **cancelOut)
{
    // The command arguments are evaluated before this check, so callers whose dialog may be null
    // have to guard them with a conditional of their own. On null the out parameters stay
    // untouched, which leaves them at the null that Follow gave them.
    if (!dialog) return nullptr;
    // ViewT needs a default constructor and a SetDataContext that accepts the model. A view that
    // takes its model in the constructor cannot be made here, as with TransactionFilterPanel.
    auto *view = new ViewT;
    view->SetDataContext(dialog);
    *okOut = ok;
    *cancelOut = cancel;
    return view;
}

// Unlike the dialogs that go through Follow, the wizard's view is made once, when the window
// attaches it, and stays in the frame from one use to the next.
ShellPart NewFileWizardPart()
{
    // NotOpening keeps the wizard from starting a session while another file is still being
    // opened.
    return {{OverlayId::NewFile, "IsNewFileWizardVisible", "NewFileOverlay", 1000, "NewFileDialogTitle",
             "New_File", "FolderPathTextBox"},
            {{Id::NewFile, "NewFileCommand", CommandRule::NotOpening,
              [](MainWindowViewModel &vm, const QVariant &) { vm.ShowNewFilePanel(); }}},
            [](MainWindowViewModel &vm, DraggableOverlay &frame) {
                // The view model is fetched only at this moment and no binding watches it, so it
                // must exist before the view is attached and stay the same one afterwards. Without
                // it the frame stays empty.
                NewFileWizardViewModel *wizard = vm.GetNewFileWizardViewModel();
                if (!wizard) return;
                auto *view = new NewFileWizard;
                view->SetDataContext(wizard);
                frame.SetDialogContent(view);
                // Create sits in the OK slot and Next in the Apply slot. The frame tries Apply
                // first, so Enter reaches Create only when Next cannot run.
                frame.SetOkCommand(wizard->CreateCommand());
                // Enter goes to Next on steps 1 to 4 (it cannot run on step 5, where Create takes over).
                frame.SetApplyCommand(wizard->NextCommand());
                frame.SetCancelCommand(wizard->CancelCommand());
            }};
}

// The prompt's frame is rebuilt for each prompt and titled by it.
ShellPart PasswordInputPart()
{
    // With neither a title property nor a title key, the title comes solely from the callback
    // below. The empty command list means that no shell command opens this prompt.
    return {{OverlayId::PasswordInput, "IsPasswordInputPanelVisible", "PasswordInputOverlay", 1003, nullptr,
             nullptr, "PasswordInputBox"},
            {},
            [](MainWindowViewModel &vm, DraggableOverlay &frame) {
                // The inner callback runs after this function has returned, so it captures
                // pointers by value and not the reference parameters.
                MainWindowViewModel *main = &vm;
                DraggableOverlay *target = &frame;
                Follow(main, QStringLiteral("PasswordInputPanelViewModel"), frame,
                       [main, target](Command **ok, Command **cancel) -> QWidget * {
                           PasswordInputPanelViewModel *prompt = main->GetPasswordInputPanelViewModel();
                           // This check has to come before the title is read. It also makes the
                           // conditionals that other parts put around their command arguments
                           // unnecessary here.
                           if (!prompt) return nullptr;
                           target->SetTitle(prompt->Title());
                           return Build<PasswordInputPanel>(prompt, prompt->OKCommand(),
                                                            prompt->CancelCommand(), ok, cancel);
                       });
            }};
}

// The account commands take the account id as their parameter. QVariant::toInt gives 0 for a
// missing or non-numeric value, so the view model's methods receive 0 in that case.
ShellPart AccountPart()
{
    // At 1300 this dialog covers the template dialog at 1200 and the transaction dialog at 1100 if
    // they are open at the same time. Edit asks only for an open file, while the other four
    // commands need CanModify.
    return {{OverlayId::Account, "IsAccountPanelVisible", "AccountOverlay", 1300, "AccountDialogTitle",
             "NewAccount", "AccountNameTextBox"},
            {
                {Id::NewAccount, "NewAccountCommand", CommandRule::CanModify,
                 [](MainWindowViewModel &vm, const QVariant &p) { vm.OpenNewAccountDialog(p.toInt()); }},
                {Id::EditAccount, "EditAccountCommand", CommandRule::FileOpen,
                 [](MainWindowViewModel &vm, const QVariant &p) { vm.OpenEditAccountDialog(p.toInt()); }},
                {Id::DeleteAccount, "DeleteAccountCommand", CommandRule::CanModify,
                 [](MainWindowViewModel &vm, const QVariant &p) { vm.OpenDeleteAccountDialog(p.toInt()); }},
                {Id::MoveAccountUp, "MoveAccountUpCommand", CommandRule::CanModify,
                 [](MainWindowViewModel &vm, const QVariant &p) { vm.MoveAccountUp(p.toInt()); }},
                {Id::MoveAccountDown, "MoveAccountDownCommand", CommandRule::CanModify,
                 [](MainWindowViewModel &vm, const QVariant &p) { vm.MoveAccountDown(p.toInt()); }},
            },
            [](MainWindowViewModel &vm, DraggableOverlay &frame) {
                MainWindowViewModel *main = &vm;
                Follow(main, QStringLiteral("AccountPanelViewModel"), frame,
                       [main](Command **ok, Command **cancel) -> QWidget * {
                           // A null dialog is allowed to reach Build, which returns null for it,
                           // so only the two command reads need guarding.
                           AccountPanelViewModel *dialog = main->GetAccountPanelViewModel();
                           return Build<AccountPanel>(dialog, dialog ? dialog->OKCommand() : nullptr,
                                                      dialog ? dialog->CancelCommand() : nullptr, ok, cancel);
                       });
            }};
}

ShellPart TransactionFilterPart()
{
    // The missing title key makes the first title empty until the view model sets its title
    // property.
    return {{OverlayId::TransactionFilter, "IsTransactionFilterPanelVisible", "TransactionFilterOverlay",
             1000, "TransactionFilterDialogTitle", nullptr, "FilterUseDateMinCheckBox"},
            {{Id::FilterTransactions, "FilterTransactionsCommand", CommandRule::FileOpen,
              [](MainWindowViewModel &vm, const QVariant &) { vm.OpenTransactionFilterDialog(); }}},
            [](MainWindowViewModel &vm, DraggableOverlay &frame) {
                MainWindowViewModel *main = &vm;
                Follow(main, QStringLiteral("TransactionFilterPanelViewModel"), frame,
                       [main](Command **ok, Command **cancel) -> QWidget * {
                           TransactionFilterPanelViewModel *filter =
                               main->GetTransactionFilterPanelViewModel();
                           // Build is not used because this panel takes its view model in the
                           // constructor. The early return keeps the commands from being read
                           // through a null pointer.
                           if (!filter) return nullptr;
                           *ok = filter->ApplyCommand();
                           *cancel = filter->CancelCommand();
                           return new TransactionFilterPanel(filter);
                       });
            }};
}

// A fresh card per transaction dialog, an import line's included. While importing a statement
// line the OK slot is Skip and Cancel stops the run; Enter (the frame's OK when Apply cannot run)
// then follows the import button alone and never skips the line, except on a duplicate line,
// where Skip is the default button and Enter runs it alone.
ShellPart TransactionPart()
{
    // An explicit parameter wins over the selection: with 42 passed and 7 selected the result is
    // 42, and with no parameter it is 7. A valid parameter that is not a number becomes 0 and does
    // not fall back to the selection. The handlers copy this lambda, because they live on in the
    // registered part after this function has returned.
    const auto selectedOr = [](MainWindowViewModel &vm, const QVariant &p) {
        return p.isValid() ? p.toInt() : vm.SelectedTransactionId();
    };
    // The z-order of 1100 puts the dialog above the CSV import dialog at 1000, so the card of an
    // import line covers the panel that started the run. NewTransaction is not listed in this or
    // any other part and therefore has to come from BuiltInCommands(), or building the command
    // table would throw.
    return {{OverlayId::Transaction, "IsTransactionPanelVisible", "TransactionOverlay", 1100,
             "TransactionDialogTitle", "NewTransaction", "TransactionAmountTextBox"},
            {
                {Id::AddRecord, "AddRecordCommand", CommandRule::CanModify,
                 [](MainWindowViewModel &vm, const QVariant &) { vm.OpenNewTransactionDialog(); }},
                {Id::EditTransaction, "EditTransactionCommand", CommandRule::FileOpen,
                 [selectedOr](MainWindowViewModel &vm, const QVariant &p) {
                     vm.OpenEditTransactionDialog(selectedOr(vm, p));
                 }},
                {Id::DeleteTransaction, "DeleteTransactionCommand", CommandRule::CanModify,
                 [selectedOr](MainWindowViewModel &vm, const QVariant &p) {
                     vm.OpenDeleteTransactionDialog(selectedOr(vm, p));
                 }},
            },
            [](MainWindowViewModel &vm, DraggableOverlay &frame) {
                MainWindowViewModel *main = &vm;
                DraggableOverlay *target = &frame;
                // Bound directly and not through Follow, because this frame also uses the Apply
                // slot and its commands can change while the same dialog stays open.
                Bind::Property(main, {QStringLiteral("TransactionPanelViewModel")}, target, [main, target] {
                    ::TransactionPanelViewModel *dialog = main->TransactionPanelViewModel();
                    // The content must be set before the inner binding below is made, since that
                    // binding takes target->DialogContent() as its context and has to get the new
                    // view, not the one just replaced.
                    target->SetDialogContent(dialog ? new TransactionPanel(dialog) : nullptr);
                    target->SetCancelCommand(dialog ? dialog->CancelCommand() : nullptr);
                    // On a duplicate line Skip is drawn as the default button: Enter skips.
                    const auto skipsOnEnter = [](::TransactionPanelViewModel *d) {
                        return d->IsImportMode() && d->ImportIsDuplicate();
                    };
                    // The condition groups as (import mode and not a duplicate), and only that
                    // case gives null. Outside import mode OK gets the slot command and Apply its
                    // own. On a normal import line OK is null and Apply is set. On a duplicate
                    // line OK holds the slot command and Apply is null.
                    const auto ok = [skipsOnEnter](::TransactionPanelViewModel *d) {
                        return d->IsImportMode() && !skipsOnEnter(d) ? nullptr : d->OkSlotCommand();
                    };
                    const auto apply = [skipsOnEnter](::TransactionPanelViewModel *d) {
                        return skipsOnEnter(d) ? nullptr : d->ApplyCommand();
                    };
                    // Both slots are filled at once for the new dialog, or cleared when there is
                    // none; the inner binding then keeps them current.
                    target->SetApplyCommand(dialog ? apply(dialog) : nullptr);
                    target->SetOkCommand(dialog ? ok(dialog) : nullptr);
                    if (dialog)
                        Bind::Property(dialog,
                                       {QStringLiteral("OkSlotCommand"), QStringLiteral("IsImportMode"),
                                        QStringLiteral("ImportIsDuplicate")},
                                       target->DialogContent(), [target, dialog, ok, apply] {
                                           // Entering or leaving import mode, or a change of the
                                           // duplicate mark, moves Enter from one command to the
                                           // other, so both slots are worked out again together.
                                           target->SetOkCommand(ok(dialog));
                                           target->SetApplyCommand(apply(dialog));
                                       });
                });
            }};
}

// One panel serves every template dialog; it follows the view model of the one open.
ShellPart TemplatePart()
{
    // Templates are identified by a string, so the handlers pass toString() where the account
    // commands pass toInt(). Edit needs only an open file, while Add and Delete need CanModify.
    return {
        {OverlayId::Template, "IsTemplatePanelVisible", "TemplateOverlay", 1200, "TemplateDialogTitle",
         "NewTemplate", "TemplateNameTextBox"},
        {
            {Id::AddTemplate, "AddTemplateCommand", CommandRule::CanModify,
             [](MainWindowViewModel &vm, const QVariant &) { vm.OpenNewTemplateDialog(); }},
            {Id::EditTemplate, "EditTemplateCommand", CommandRule::FileOpen,
             [](MainWindowViewModel &vm, const QVariant &p) { vm.OpenEditTemplateDialog(p.toString()); }},
            {Id::DeleteTemplate, "DeleteTemplateCommand", CommandRule::CanModify,
             [](MainWindowViewModel &vm, const QVariant &p) { vm.OpenDeleteTemplateDialog(p.toString()); }},
        },
        [](MainWindowViewModel &vm, DraggableOverlay &frame) {
            // This view is made once and reused. When the dialog ends it stays in the frame and
            // only its data context is taken away.
            auto *panel = new TemplatePanel;
            frame.SetDialogContent(panel);
            MainWindowViewModel *main = &vm;
            DraggableOverlay *target = &frame;
            // The panel, not the frame, is the context of this binding, since the callback calls
            // into the panel.
            Bind::Property(main, {QStringLiteral("TemplatePanelViewModel")}, panel, [main, target, panel] {
                ::TemplatePanelViewModel *dialog = main->TemplatePanelViewModel();
                // Called with null as well, which detaches the panel from the dialog that has just
                // ended.
                panel->SetDataContext(dialog);
                target->SetOkCommand(dialog ? dialog->OKCommand() : nullptr);
                target->SetCancelCommand(dialog ? dialog->CancelCommand() : nullptr);
            });
        }};
}

ShellPart SettingsPart()
{
    // Always lets the settings open without a file. The null first focus leaves the focus to the
    // first element of the view.
    return {{OverlayId::Settings, "IsSettingsPanelVisible", "SettingsOverlay", 1002, "SettingsDialogTitle",
             "Settings", nullptr},
            {{Id::ShowSettings, "ShowSettingsCommand", CommandRule::Always,
              [](MainWindowViewModel &vm, const QVariant &) { vm.Panels()->ShowSettingsPanel(); }}},
            [](MainWindowViewModel &vm, DraggableOverlay &frame) {
                PanelHosting *panels = vm.Panels();
                // The watched source is the panel hosting, not the main view model, so the change
                // signal has to come from there for the view to be rebuilt.
                Follow(panels, QStringLiteral("SettingsPanelViewModel"), frame,
                       [panels](Command **ok, Command **cancel) -> QWidget * {
                           SettingsPanelViewModel *dialog = panels->GetSettingsPanelViewModel();
                           return Build<SettingsPanel>(dialog, dialog ? dialog->OkCommand() : nullptr,
                                                       dialog ? dialog->CancelCommand() : nullptr, ok,
                                                       cancel);
                       });
            }};
}

ShellPart DatabaseSettingsPart()
{
    // The command and the handler say "file settings" where the overlay and the view say "database
    // settings"; both mean this one dialog. It needs an open file, unlike the general settings.
    return {{OverlayId::DatabaseSettings, "IsDatabaseSettingsPanelVisible", "DatabaseSettingsOverlay", 1002,
             "DatabaseSettingsDialogTitle", "DatabaseFileProperties", nullptr},
            {{Id::ShowFileSettings, "ShowFileSettingsCommand", CommandRule::FileOpen,
              [](MainWindowViewModel &vm, const QVariant &) { vm.Panels()->ShowFileSettingsPanel(); }}},
            [](MainWindowViewModel &vm, DraggableOverlay &frame) {
                PanelHosting *panels = vm.Panels();
                Follow(panels, QStringLiteral("DatabaseSettingsPanelViewModel"), frame,
                       [panels](Command **ok, Command **cancel) -> QWidget * {
                           DatabaseSettingsPanelViewModel *dialog =
                               panels->GetDatabaseSettingsPanelViewModel();
                           // These conditionals are needed because the commands are read before
                           // Build can test the dialog for null.
                           return Build<DatabaseSettingsPanel>(dialog, dialog ? dialog->OkCommand() : nullptr,
                                                               dialog ? dialog->CancelCommand() : nullptr, ok,
                                                               cancel);
                       });
            }};
}

// The editor has no OK: Escape and the close button run its Close.
ShellPart ImportRulesPart()
{
    // The same text appears twice with two meanings: first as the view model's title property,
    // then as the resource key of the first title.
    return {{OverlayId::ImportRules, "IsImportRulesPanelVisible", "ImportRulesOverlay", 1002,
             "ImportRulesDialogTitle", "ImportRulesDialogTitle", nullptr},
            {{Id::ShowImportRules, "ShowImportRulesCommand", CommandRule::FileOpen,
              [](MainWindowViewModel &vm, const QVariant &) { vm.Panels()->ShowImportRulesPanel(); }}},
            [](MainWindowViewModel &vm, DraggableOverlay &frame) {
                PanelHosting *panels = vm.Panels();
                Follow(panels, QStringLiteral("ImportRulesPanelViewModel"), frame,
                       [panels](Command **, Command **cancel) -> QWidget * {
                           ImportRulesPanelViewModel *dialog = panels->GetImportRulesPanelViewModel();
                           // Returning here leaves the Cancel slot null, so after the editor is
                           // gone Escape no longer reaches its Close command.
                           if (!dialog) return nullptr;
                           auto *view = new ImportRulesPanel;
                           view->SetDataContext(dialog);
                           *cancel = dialog->CloseCommand();
                           return view;
                       });
            }};
}

// The import dialog has Cancel only: Enter runs nothing in it.
ShellPart CsvImportPart()
{
    // The command needs CanModify. The z-order of 1000 is below the transaction dialog's 1100,
    // which opens for single import lines.
    return {{OverlayId::CsvImport, "IsCsvImportPanelVisible", "CsvImportOverlay", 1000,
             "CsvImportDialogTitle", "ImportCsvDialogTitle", "ImportCsvFilePathTextBox"},
            {{Id::ImportCsv, "ImportCsvCommand", CommandRule::CanModify,
              [](MainWindowViewModel &vm, const QVariant &) { vm.CsvImport()->OpenCsvImportDialog(); }}},
            [](MainWindowViewModel &vm, DraggableOverlay &frame) {
                CsvImportHosting *host = vm.CsvImport();
                // The import hosting owns both the watched property and the Cancel command, so the
                // dialog is asked for nothing but its data context.
                Follow(host, QStringLiteral("CsvImportPanelViewModel"), frame,
                       [host](Command **, Command **cancel) -> QWidget * {
                           CsvImportPanelViewModel *dialog = host->GetCsvImportPanelViewModel();
                           if (!dialog) return nullptr;
                           auto *view = new CsvImportPanel;
                           view->SetDataContext(dialog);
                           *cancel = host->CsvImportPanelCancelCommand();
                           return view;
                       });
            }};
}

// The messages are put into their overlay by the window (MessagePanel::Attach).
ShellPart MessagePart()
{
    // The row is required even without a host name, commands or a view function, because
    // OverlayEntries() throws when an overlay id has no row. At 2000 messages cover every overlay
    // except the terms at 2500.
    return {{OverlayId::Message, "IsMessagePanelVisible", nullptr, 2000, nullptr, nullptr, nullptr}, {}, {}};
}

ShellPart AboutPart()
{
    // The fifth and sixth values are the title property and its resource key, which happen to be
    // spelled alike. Always makes the panel available without an open file.
    return {{OverlayId::About, "IsAboutPanelVisible", "AboutOverlay", 1002, "AboutDialogTitle",
             "AboutDialogTitle", "OkButton"},
            {{Id::ShowAbout, "ShowAboutCommand", CommandRule::Always,
              [](MainWindowViewModel &vm, const QVariant &) { vm.Panels()->ShowAboutPanel(); }}},
            [](MainWindowViewModel &vm, DraggableOverlay &frame) {
                PanelHosting *panels = vm.Panels();
                Follow(panels, QStringLiteral("AboutPanelViewModel"), frame,
                       [panels](Command **ok, Command **cancel) -> QWidget * {
                           AboutPanelViewModel *dialog = panels->GetAboutPanelViewModel();
                           return Build<AboutPanel>(dialog, dialog ? dialog->OkCommand() : nullptr,
                                                    dialog ? dialog->CancelCommand() : nullptr, ok, cancel);
                       });
            }};
}

// The terms end only through Accept or Decline: Enter, Escape and the close button do nothing.
ShellPart DisclaimerPart()
{
    // 2500 is the highest z-order of all parts, so the terms cover even a message.
    // ShowDisclaimerPanel is an operation with a handler but no command, which is why its id
    // follows the last real command and its rule is Always.
    return {{OverlayId::Disclaimer, "IsDisclaimerPanelVisible", "DisclaimerOverlay", 2500,
             "DisclaimerDialogTitle", "DisclaimerTitle", nullptr},
            {{Id::ShowDisclaimerPanel, "ShowDisclaimerPanel", CommandRule::Always,
              [](MainWindowViewModel &vm, const QVariant &) { vm.Panels()->ShowDisclaimerPanel(); }}},
            [](MainWindowViewModel &vm, DraggableOverlay &frame) {
                PanelHosting *panels = vm.Panels();
                Follow(panels, QStringLiteral("DisclaimerPanelViewModel"), frame,
                       [panels](Command **ok, Command **cancel) -> QWidget * {
                           // No conditionals are needed, since both commands are null with or
                           // without a dialog.
                           return Build<DisclaimerPanel>(panels->GetDisclaimerPanelViewModel(), nullptr,
                                                         nullptr, ok, cancel);
                       });
            }};
}

ShellPart CarryForwardOptionsPart()
{
    // The host gets no object name, and the first title is empty until the view model provides
    // one. At 1001 the dialog lies above the import and filter dialogs at 1000 and below the
    // settings panels at 1002.
    return {{OverlayId::CarryForwardOptions, "IsCarryForwardOptionsPanelVisible", nullptr, 1001,
             "CarryForwardOptionsDialogTitle", nullptr, nullptr},
            {{Id::CloseAndCarryForward, "CloseAndCarryForwardCommand", CommandRule::CanModify,
              [](MainWindowViewModel &vm, const QVariant &) { vm.YearEndClose()->CloseAndCarryForward(); }}},
            [](MainWindowViewModel &vm, DraggableOverlay &frame) {
                YearEndCloseFlow *flow = vm.YearEndClose();
                // The year-end flow holds this dialog and the unused-accounts one as separate
                // properties, so each frame is rebuilt only for its own dialog.
                Follow(flow, QStringLiteral("CarryForwardOptionsPanelViewModel"), frame,
                       [flow](Command **ok, Command **cancel) -> QWidget * {
                           CarryForwardOptionsPanelViewModel *dialog =
                               flow->GetCarryForwardOptionsPanelViewModel();
                           // Continue goes into the OK slot, so Enter moves the closing flow
                           // forward.
                           return Build<CarryForwardOptionsPanel>(
                               dialog, dialog ? dialog->ContinueCommand() : nullptr,
                               dialog ? dialog->CancelCommand() : nullptr, ok, cancel);
                       });
            }};
}

// Shares the flow and the z-order of the carry-forward options. It has no command, so it appears
// only when the flow creates its view model and raises the flag.
ShellPart UnusedAccountsPart()
{
    return {{OverlayId::UnusedAccounts, "IsUnusedAccountsPanelVisible", nullptr, 1001,
             "UnusedAccountsDialogTitle", nullptr, nullptr},
            {},
            [](MainWindowViewModel &vm, DraggableOverlay &frame) {
                YearEndCloseFlow *flow = vm.YearEndClose();
                Follow(flow, QStringLiteral("UnusedAccountsPanelViewModel"), frame,
                       [flow](Command **ok, Command **cancel) -> QWidget * {
                           UnusedAccountsPanelViewModel *dialog = flow->GetUnusedAccountsPanelViewModel();
                           // As with the options dialog, Continue fills the OK slot and Cancel the
                           // other, and both are cleared once the flow drops the view model.
                           return Build<UnusedAccountsPanel>(
                               dialog, dialog ? dialog->ContinueCommand() : nullptr,
                               dialog ? dialog->CancelCommand() : nullptr, ok, cancel);
                       });
            }};
}

} // namespace

// The order of this list does not affect the tables, which are indexed by id. A new overlay's part
// must be added here, or OverlayEntries() throws for its id; listing a part twice throws as well.
const std::vector<ShellPart> &ShellParts::All()
{
    // Built once on first use and const from then on. The command table keeps pointers to the
    // ShellCommand entries inside these parts, so the vector must stay in place and unchanged
    // while the program runs.
    static const std::vector<ShellPart> parts = {
        NewFileWizardPart(),    PasswordInputPart(),
        AccountPart(),          TransactionFilterPart(),
        TransactionPart(),      TemplatePart(),
        MessagePart(),          SettingsPart(),
        DatabaseSettingsPart(), ImportRulesPart(),
        CsvImportPart(),        AboutPart(),
        DisclaimerPart(),       CarryForwardOptionsPart(),
        UnusedAccountsPart(),
    };
    return parts;
}

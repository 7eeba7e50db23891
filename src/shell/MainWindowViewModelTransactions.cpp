/*
 * Hosts the transaction panel and the filter panel, at most one of each at a time. The new and
 * edit paths build a panel view model and pass it through ShowTransactionPanel to
 * PlaceTransactionPanel, which drops the former panel, stores the new one and shows the overlay.
 * The panel's completed and cancelled signals lead back to hiding the overlay and, except after a
 * failure, to DropTransactionPanel. The filter panel has its own open and close pair and exchanges
 * criteria with _transactionViewModel. Deleting goes straight to a static call and hosts no panel.
 */
#include <memory>

#include "controls/GlobalFocusTracker.h"
#include "core/General.h"
#include "core/Res.h"
#include "database/SQLiteDatabaseInterface.h"
#include "services/AccountHierarchy.h"
#include "services/FileYear.h"
#include "shell/MainWindowViewModel.h"
#include "transactions/TransactionFilterPanelViewModel.h"
#include "transactions/TransactionPageViewModel.h"
#include "transactions/TransactionPanelViewModel.h"

void MainWindowViewModel::OpenNewTransactionDialog()
{
    if (!_dbInterface) return;
    GlobalFocusTracker::ReleaseStickyHeaderLatchForModal();
    auto *dialog = new ::TransactionPanelViewModel(_dbInterface.get(), false, -1, this);
    // Connected only for new transactions; the edit path doesn't listen for it. The connection
    // goes away with the others in DropTransactionPanel.
    connect(dialog, &::TransactionPanelViewModel::TransactionApplied, this,
            &MainWindowViewModel::OnTransactionApplied);
    ShowTransactionPanel(dialog, Res("NewTransaction"));
}

void MainWindowViewModel::OpenEditTransactionDialog(int journalEntryId)
{
    // Negative ids are refused, so -1 does nothing while 0 is accepted.
    if (!_dbInterface || journalEntryId < 0) return;
    GlobalFocusTracker::ReleaseStickyHeaderLatchForModal();
    const QString title = _isWriteProtected ? Res("ViewTransaction") + QStringLiteral(" [") +
                                                  Res("ReadOnly") + QStringLiteral("]")
                                            : Res("EditTransaction");
    // The write protection flag goes into ShowEdit as well as into the title, so both reflect the
    // same state.
    ShowTransactionPanel(
        ::TransactionPanelViewModel::ShowEdit(_dbInterface.get(), journalEntryId, _isWriteProtected, this),
        title);
}

void MainWindowViewModel::OpenDeleteTransactionDialog(int journalEntryId)
{
    if (!_dbInterface || journalEntryId < 0) return;
    ::TransactionPanelViewModel::ShowDeleteAsync(_dbInterface.get(), journalEntryId);
}

// Adds the usual endings to a placed panel: completion and cancel both come back to this object.
// PlaceTransactionPanel doesn't connect these two signals.
void MainWindowViewModel::ShowTransactionPanel(::TransactionPanelViewModel *dialog, const QString &title)
{
    PlaceTransactionPanel(dialog, title);
    connect(dialog, &::TransactionPanelViewModel::TransactionOperationCompleted, this,
            &MainWindowViewModel::OnTransactionOperationCompleted);
    connect(dialog, &::TransactionPanelViewModel::Cancelled, this,
            &MainWindowViewModel::OnTransactionPanelCancelled);
}

void MainWindowViewModel::PlaceTransactionPanel(::TransactionPanelViewModel *dialog, const QString &title)
{
    // Runs before the new pointer is stored, because it acts on whatever
    // _transactionPanelViewModel holds. It also clears the requester, which is set again below.
    DropTransactionPanel();
    SetOverlayTitle(OverlayId::Transaction, title);
    connect(dialog, &::TransactionPanelViewModel::CreateAccountRequested, this,
            &MainWindowViewModel::OnCreateAccountFromTransactionPanel);
    _transactionPanelViewModel = dialog;
    SetTransactionPanelRequester(dialog);
    Raise(QStringLiteral("TransactionPanelViewModel"));
    // Comes after the pointer is stored and raised, so the panel is in place when the overlay
    // appears.
    SetOverlayVisible(OverlayId::Transaction, true);
}

void MainWindowViewModel::OnTransactionOperationCompleted(bool success)
{
    SetOverlayVisible(OverlayId::Transaction, false);
    // A failed operation hides the overlay but keeps the view model, which the next
    // PlaceTransactionPanel or a cancel then drops.
    if (success) DropTransactionPanel();
}

void MainWindowViewModel::OnTransactionApplied(int)
{
    // Applying leaves the panel open and only asks for focus to return to the overlay's first
    // element; the signal's argument isn't needed.
    emit RequestFocusInitialElement(QStringLiteral("TransactionOverlay"));
}

void MainWindowViewModel::OnTransactionPanelCancelled()
{
    General::DoTrace(General::TraceMask::FocusChange, "[MainWindowVM] Transaction panel cancelled invoked");
    SetOverlayVisible(OverlayId::Transaction, false);
    DropTransactionPanel();
}

void MainWindowViewModel::DropTransactionPanel()
{
    if (!_transactionPanelViewModel) return;
    ::TransactionPanelViewModel *dialog = _transactionPanelViewModel;
    // The pointer is cleared and the signals are cut before Dispose, so a repeated call during
    // teardown stops at the null check and no signal from the dialog reaches this object.
    _transactionPanelViewModel = nullptr;
    SetTransactionPanelRequester(nullptr);
    disconnect(dialog, nullptr, this, nullptr);
    dialog->Dispose();
    // It may be ending inside its own signal.
    dialog->deleteLater();
    Raise(QStringLiteral("TransactionPanelViewModel"));
}

void MainWindowViewModel::OpenTransactionFilterDialog()
{
    // With a filter active, the command toggles it and opens no panel. This test precedes the
    // database check, so toggling works without a database.
    if (_transactionViewModel->IsFilterActive()) {
        ToggleTransactionFilter();
        return;
    }
    if (!_dbInterface) return;
    // Ends a panel that is still open, so its connections can't act on the new one.
    CloseTransactionFilterPanel();
    PrepareForModalFocus();
    SetOverlayTitle(OverlayId::TransactionFilter, General::GetResource(QStringLiteral("FilterTransactions")));
    auto *dialog = new TransactionFilterPanelViewModel(this);
    dialog->SetBoundYear(FileYear::BoundYear(*_dbInterface));
    dialog->InitializeAccountSelectors(
        std::make_shared<AccountTree>(AccountHierarchy::Build(_dbInterface->GetAllAccounts())));
    // Stored criteria are filled in after the bound year and the account tree are set. With none
    // stored, the panel keeps its initial values.
    if (const auto stored = _transactionViewModel->StoredFilterCriteria()) dialog->Refill(*stored);
    connect(dialog, &TransactionFilterPanelViewModel::FilterApplied, this, [this, dialog] {
        // Ignores a panel that is no longer the current one.
        if (_transactionFilterPanelViewModel != dialog) return;
        // The criteria are read while the dialog is still current; closing below schedules its
        // deletion. The three properties raised next are the same ones ToggleTransactionFilter
        // reports.
        _transactionViewModel->ApplyFilter(dialog->GetFilterCriteria());
        Raise({QStringLiteral("IsTransactionFilterActive"), QStringLiteral("HasStoredFilterCriteria"),
               QStringLiteral("CanToggleTransactionFilter")});
        CloseTransactionFilterPanel();
    });
    connect(dialog, &TransactionFilterPanelViewModel::Cancelled, this,
            [this] { CloseTransactionFilterPanel(); });
    _transactionFilterPanelViewModel = dialog;
    Raise(QStringLiteral("TransactionFilterPanelViewModel"));
    SetOverlayVisible(OverlayId::TransactionFilter, true);
}

void MainWindowViewModel::ToggleTransactionFilter()
{
    _transactionViewModel->ToggleFilter();
    Raise({QStringLiteral("IsTransactionFilterActive"), QStringLiteral("HasStoredFilterCriteria"),
           QStringLiteral("CanToggleTransactionFilter")});
}

// Usable with or without a panel: the overlay flag is set to false in both cases, while the
// teardown and the property notification happen only if a panel exists.
void MainWindowViewModel::CloseTransactionFilterPanel()
{
    if (TransactionFilterPanelViewModel *dialog = _transactionFilterPanelViewModel) {
        disconnect(dialog, nullptr, this, nullptr);
        _transactionFilterPanelViewModel = nullptr;
        // It may be ending inside its own signal.
        dialog->deleteLater();
        Raise(QStringLiteral("TransactionFilterPanelViewModel"));
    }
    SetOverlayVisible(OverlayId::TransactionFilter, false);
}

#include "shell/MainWindowViewModel.h"

#include <memory>

#include "core/General.h"
#include "database/SQLiteDatabaseInterface.h"
#include "services/AccountHierarchy.h"
#include "transactions/TransactionFilterPanelViewModel.h"
#include "transactions/TransactionPageViewModel.h"

void MainWindowViewModel::OpenTransactionFilterDialog()
{
    if (_transactionViewModel->IsFilterActive()) {
        ToggleTransactionFilter();
        return;
    }
    if (!_dbInterface) return;
    CloseTransactionFilterPanel();
    PrepareForModalFocus();
    SetOverlayTitle(OverlayId::TransactionFilter, General::GetResource(QStringLiteral("FilterTransactions")));
    auto *dialog = new TransactionFilterPanelViewModel(this);
    dialog->InitializeAccountSelectors(
        std::make_shared<AccountTree>(AccountHierarchy::Build(_dbInterface->GetAllAccounts())));
    if (const auto stored = _transactionViewModel->StoredFilterCriteria()) dialog->Refill(*stored);
    connect(dialog, &TransactionFilterPanelViewModel::FilterApplied, this, [this, dialog] {
        if (_transactionFilterPanelViewModel != dialog) return;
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

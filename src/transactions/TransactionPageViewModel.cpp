#include "transactions/TransactionPageViewModel.h"

TransactionPageViewModel::TransactionPageViewModel(QObject *parent) : ViewModelBase(parent)
{
    _resetSortCommand = Command::Create(this, [this] { SetIsInDefaultSortOrder(true); });
}

void TransactionPageViewModel::ToggleFilter()
{
}

void TransactionPageViewModel::ClearTransactions(bool)
{
}

void TransactionPageViewModel::Dispose()
{
}

#include "accounts/AccountPageViewModel.h"

AccountPageViewModel::AccountPageViewModel(QObject *parent) : ViewModelBase(parent)
{
    _resetSortCommand = Command::Create(this, [this] { SetIsInDefaultSortOrder(true); });
}

void AccountPageViewModel::SwapAccountInView(int, int)
{
}

void AccountPageViewModel::SaveExpansionStateToFileSettings()
{
}

void AccountPageViewModel::Dispose()
{
}

#pragma once

// A dialog that can ask for a new account for one of its two account fields (source or
// target), such as the transaction and template dialogs. The shell opens the account dialog
// under the account chosen there and, after a successful save, hands the new id back.
class IAccountCreationRequester
{
public:
    virtual ~IAccountCreationRequester() = default;
    // The id of the account chosen on that side; 0 when none.
    virtual int SelectedAccountId(bool isSource) const = 0;
    // Reloads the dialog's accounts and selects `accountId` on that side.
    virtual void RefreshAccountsAndSelect(int accountId, bool isSource) = 0;
};

#pragma once

#include "mvvm/Command.h"
#include "mvvm/ViewModelBase.h"

// The accounts page's view model as the shell sees it. The page itself comes with the
// accounts tree; until then this keeps the default order and does nothing.
class AccountPageViewModel : public ViewModelBase
{
    Q_OBJECT

public:
    explicit AccountPageViewModel(QObject *parent = nullptr);

    bool IsInDefaultSortOrder() const { return _isInDefaultSortOrder; }
    Command *ResetSortCommand() const { return _resetSortCommand; }

    // Swaps the account with its neighbour in the shown tree only.
    void SwapAccountInView(int accountId, int direction);
    void SaveExpansionStateToFileSettings();
    void Dispose();

protected:
    void SetIsInDefaultSortOrder(bool value)
    {
        Set(_isInDefaultSortOrder, value, QStringLiteral("IsInDefaultSortOrder"));
    }

private:
    bool _isInDefaultSortOrder = true;
    Command *_resetSortCommand;
};

#pragma once

#include "mvvm/Command.h"
#include "mvvm/ViewModelBase.h"

// The journal page's view model as the shell sees it; the journal itself comes later.
class TransactionPageViewModel : public ViewModelBase
{
    Q_OBJECT

public:
    explicit TransactionPageViewModel(QObject *parent = nullptr);

    bool IsInDefaultSortOrder() const { return _isInDefaultSortOrder; }
    bool IsFilterActive() const { return _isFilterActive; }
    // Stored criteria exist and restrict something.
    bool HasStoredFilterCriteria() const { return _hasStoredFilterCriteria; }
    Command *ResetSortCommand() const { return _resetSortCommand; }

    void ToggleFilter();
    void ClearTransactions(bool detachSource);
    void Dispose();

protected:
    void SetIsInDefaultSortOrder(bool value)
    {
        Set(_isInDefaultSortOrder, value, QStringLiteral("IsInDefaultSortOrder"));
    }

private:
    bool _isInDefaultSortOrder = true;
    bool _isFilterActive = false;
    bool _hasStoredFilterCriteria = false;
    Command *_resetSortCommand;
};

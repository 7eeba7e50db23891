#pragma once

#include "mvvm/Command.h"
#include "mvvm/ViewModelBase.h"

// The monthly overview page's view model as the shell and tool bar see it.
class InOutEvalPageViewModel : public ViewModelBase
{
    Q_OBJECT

public:
    explicit InOutEvalPageViewModel(QObject *parent = nullptr);

    bool IsInDefaultSortOrder() const { return _isInDefaultSortOrder; }
    bool HasCustomReferenceValue() const { return _hasCustomReferenceValue; }
    Command *ResetSortCommand() const { return _resetSortCommand; }
    Command *ResetReferenceValueCommand() const { return _resetReferenceValueCommand; }

    void Dispose();

protected:
    void SetIsInDefaultSortOrder(bool value)
    {
        Set(_isInDefaultSortOrder, value, QStringLiteral("IsInDefaultSortOrder"));
    }
    void SetHasCustomReferenceValue(bool value)
    {
        Set(_hasCustomReferenceValue, value, QStringLiteral("HasCustomReferenceValue"));
    }

private:
    bool _isInDefaultSortOrder = true;
    bool _hasCustomReferenceValue = false;
    Command *_resetSortCommand;
    Command *_resetReferenceValueCommand;
};

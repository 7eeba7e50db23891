#include "evaluation/InOutEvalPageViewModel.h"

InOutEvalPageViewModel::InOutEvalPageViewModel(QObject *parent) : ViewModelBase(parent)
{
    _resetSortCommand = Command::Create(this, [this] { SetIsInDefaultSortOrder(true); });
    _resetReferenceValueCommand = Command::Create(this, [this] { SetHasCustomReferenceValue(false); });
}

void InOutEvalPageViewModel::Dispose()
{
}

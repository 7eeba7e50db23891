#include "evaluation/EvaluationPageViewModel.h"

EvaluationPageViewModel::EvaluationPageViewModel(QObject *parent) : ViewModelBase(parent)
{
    _resetSortCommand = Command::Create(this, [this] { SetIsInDefaultSortOrder(true); });
}

void EvaluationPageViewModel::SaveExpansionStateToFileSettings()
{
}

void EvaluationPageViewModel::Dispose()
{
}

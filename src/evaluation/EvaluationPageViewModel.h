#pragma once

#include "mvvm/Command.h"
#include "mvvm/ViewModelBase.h"

// The evaluation page's view model as the shell and tool bar see it; the evaluation comes later.
class EvaluationPageViewModel : public ViewModelBase
{
    Q_OBJECT

public:
    explicit EvaluationPageViewModel(QObject *parent = nullptr);

    int PeriodMode() const { return _periodMode; }
    void SetPeriodMode(int value) { Set(_periodMode, value, QStringLiteral("PeriodMode")); }
    bool ShowDeltaTotal() const { return _showDeltaTotal; }
    void SetShowDeltaTotal(bool value) { Set(_showDeltaTotal, value, QStringLiteral("ShowDeltaTotal")); }
    bool ShowDeltaOwn() const { return _showDeltaOwn; }
    void SetShowDeltaOwn(bool value) { Set(_showDeltaOwn, value, QStringLiteral("ShowDeltaOwn")); }
    bool IsInDefaultSortOrder() const { return _isInDefaultSortOrder; }
    Command *ResetSortCommand() const { return _resetSortCommand; }

    void SaveExpansionStateToFileSettings();
    void Dispose();

protected:
    void SetIsInDefaultSortOrder(bool value)
    {
        Set(_isInDefaultSortOrder, value, QStringLiteral("IsInDefaultSortOrder"));
    }

private:
    int _periodMode = 0;
    bool _showDeltaTotal = true;
    bool _showDeltaOwn = false;
    bool _isInDefaultSortOrder = true;
    Command *_resetSortCommand;
};

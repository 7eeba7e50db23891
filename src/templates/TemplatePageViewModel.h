#pragma once

#include "mvvm/Command.h"
#include "mvvm/ViewModelBase.h"

// The template page's view model as the shell sees it; the template list comes later.
class TemplatePageViewModel : public ViewModelBase
{
    Q_OBJECT

public:
    explicit TemplatePageViewModel(QObject *parent = nullptr);

    bool IsInDefaultSortOrder() const { return _isInDefaultSortOrder; }
    Command *ResetSortCommand() const { return _resetSortCommand; }

    void ClearTemplates(bool detachSource);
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

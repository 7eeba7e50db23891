#include "templates/TemplatePageViewModel.h"

TemplatePageViewModel::TemplatePageViewModel(QObject *parent) : ViewModelBase(parent)
{
    _resetSortCommand = Command::Create(this, [this] { SetIsInDefaultSortOrder(true); });
}

void TemplatePageViewModel::ClearTemplates(bool)
{
}

void TemplatePageViewModel::Dispose()
{
}

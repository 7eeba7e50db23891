#pragma once

#include <QPointer>
#include <QWidget>

#include "templates/TemplatePageViewModel.h"

// The page of its tab in the main window. Its grid and tool logic come with its own feature;
// until then it is an empty page bound to its view model.
class TemplateTab : public QWidget
{
    Q_OBJECT

public:
    explicit TemplateTab(QWidget *parent = nullptr);

    TemplatePageViewModel *DataContext() const { return _dataContext; }
    void SetDataContext(TemplatePageViewModel *viewModel) { _dataContext = viewModel; }

private:
    QPointer<TemplatePageViewModel> _dataContext;
};

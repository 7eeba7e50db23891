#pragma once

#include <QPointer>
#include <QWidget>

#include "evaluation/InOutEvalPageViewModel.h"

// The page of its tab in the main window. Its grid and tool logic come with its own feature;
// until then it is an empty page bound to its view model.
class InOutEvalTab : public QWidget
{
    Q_OBJECT

public:
    explicit InOutEvalTab(QWidget *parent = nullptr);

    InOutEvalPageViewModel *DataContext() const { return _dataContext; }
    void SetDataContext(InOutEvalPageViewModel *viewModel) { _dataContext = viewModel; }

private:
    QPointer<InOutEvalPageViewModel> _dataContext;
};

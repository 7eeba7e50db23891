#pragma once

#include <QPointer>
#include <QWidget>

#include "evaluation/EvaluationPageViewModel.h"

// The page of its tab in the main window. Its grid and tool logic come with its own feature;
// until then it is an empty page bound to its view model.
class EvaluationTab : public QWidget
{
    Q_OBJECT

public:
    explicit EvaluationTab(QWidget *parent = nullptr);

    EvaluationPageViewModel *DataContext() const { return _dataContext; }
    void SetDataContext(EvaluationPageViewModel *viewModel) { _dataContext = viewModel; }

private:
    QPointer<EvaluationPageViewModel> _dataContext;
};

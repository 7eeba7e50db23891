#pragma once

#include <QPointer>
#include <QWidget>

#include "evaluation/EvaluationPageViewModel.h"

class QTreeView;

// The evaluation page: the account tree with its figures in a grid whose columns the view model
// chooses. The view binds the model, mirrors the expansion state and offers Reset Sort on the
// column headers.
class EvaluationTab : public QWidget
{
    Q_OBJECT

public:
    explicit EvaluationTab(QWidget *parent = nullptr);

    EvaluationPageViewModel *DataContext() const { return _dataContext; }
    void SetDataContext(EvaluationPageViewModel *viewModel);
    QTreeView *Grid() const { return _grid; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void ApplyExpansion();
    // Sizes the columns once per event-loop turn, and only while the page is shown.
    void ScheduleResize();
    void ResizeColumns();
    void ShowHeaderMenu(const QPoint &pos);

    QPointer<EvaluationPageViewModel> _dataContext;
    QTreeView *_grid;
    bool _applyingExpansion = false;
    bool _resizePending = false;
    bool _resizePosted = false;
};

#pragma once

#include <QItemSelectionModel>
#include <QSet>

#include <optional>
#include <vector>

#include "evaluation/EvaluationTreeModel.h"
#include "mvvm/Command.h"
#include "services/FilePageViewModel.h"
#include "services/PeriodKey.h"

// The evaluation page: every account's opening and closing balance and their change, over the
// whole journal or per year, quarter or month. The three options live in the per-file settings.
// Figures come from the file's shared aggregate: a journal change recomputes once the aggregate
// was rebuilt (a burst of writes gives one refresh); other table changes reload at once.
// A failure while loading is shown through the error display and leaves the page as it was.
// UI thread only.
class EvaluationPageViewModel : public FilePageViewModel
{
    Q_OBJECT

public:
    explicit EvaluationPageViewModel(QObject *parent = nullptr);
    ~EvaluationPageViewModel() override;

    // The mode as its index (the tool bar's choice); indexes outside the modes read as All.
    int PeriodMode() const { return static_cast<int>(_periodMode); }
    void SetPeriodMode(int value);
    bool ShowDeltaTotal() const { return _showDeltaTotal; }
    void SetShowDeltaTotal(bool value);
    bool ShowDeltaOwn() const { return _showDeltaOwn; }
    void SetShowDeltaOwn(bool value);
    bool IsInDefaultSortOrder() const { return _isInDefaultSortOrder; }
    Command *ResetSortCommand() const { return _resetSortCommand; }
    // The grid's model while a file is open or after a rebuild without one, else null.
    EvaluationTreeModel *HierarchicalSource() const { return _attached ? _model : nullptr; }
    EvaluationTreeModel *Model() const { return _model; }
    QItemSelectionModel *RowSelection() const { return _selection; }
    const std::vector<PeriodKey> &CurrentPeriods() const { return _currentPeriods; }

    void RebuildColumnsAndRefresh();
    void LoadData(std::optional<QSet<int>> collapsedIds);
    QSet<int> GetCurrentCollapsedState() const;
    // Into the file's settings in memory; the close writes them once.
    void SaveExpansionStateToFileSettings();
    void Dispose();

signals:
    void ScrollSelectionIntoViewRequested();
    // Node expansion changed from the view model's side; the view follows.
    void ExpansionChanged();

private:
    void OnDatabaseOpened(SQLiteDatabaseInterface *db) override;
    void OnDatabaseClosed() override;
    void OnFileTableChanged(const TableChangedEvent &e) override;
    void OnFiguresChanged() override;
    void OnCultureChanged() override;
    std::vector<EvaluationTreeModel::ColumnEntry> BuildColumns() const;
    void SetIsInDefaultSortOrder(bool value)
    {
        Set(_isInDefaultSortOrder, value, QStringLiteral("IsInDefaultSortOrder"));
    }
    void SetAttached(bool attached);

    EvaluationTreeModel *_model;
    QItemSelectionModel *_selection;
    EvaluationPeriodMode _periodMode = EvaluationPeriodMode::All;
    std::vector<PeriodKey> _currentPeriods;
    bool _showDeltaTotal = true;
    bool _showDeltaOwn = false;
    bool _isInDefaultSortOrder = true;
    bool _attached = true;
    Command *_resetSortCommand;
};

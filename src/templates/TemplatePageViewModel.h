#pragma once

#include <QItemSelectionModel>

#include <optional>

#include "database/TemplateTable.h"
#include "mvvm/Command.h"
#include "services/FilePageViewModel.h"
#include "templates/TemplateListModel.h"

// Identifies a template row across reloads: equal when name, both paths, text and amount are.
struct TemplateSelectionKey
{
    QString TemplateName;
    QString SourceAccountPath;
    QString TargetAccountPath;
    QString Text;
    std::optional<Money> Amount;

    static TemplateSelectionKey From(const TemplateViewModel &row)
    {
        return {row.TemplateName, row.SourceAccountPath, row.TargetAccountPath, row.Text, row.Amount};
    }
    friend bool operator==(const TemplateSelectionKey &, const TemplateSelectionKey &) = default;
};

// The template page: every template of the open file in a sortable list, read as typed rows with
// one query per load (account paths resolved once, not per template). It owns the list model and
// its selection; the view only binds. Reloads on changes of the templates and accounts tables of
// the open file, keeps the selected row across reloads (and selects a template just saved), and
// rebuilds headers and drops the sort on a language change.
// A failed load is written to standard output and leaves the rows as they were. UI thread only.
class TemplatePageViewModel : public FilePageViewModel
{
    Q_OBJECT

public:
    explicit TemplatePageViewModel(QObject *parent = nullptr);
    ~TemplatePageViewModel() override;

    bool IsInDefaultSortOrder() const { return _isInDefaultSortOrder; }
    Command *ResetSortCommand() const { return _resetSortCommand; }
    // The grid source while a file is open, else null.
    TemplateListModel *Source() const { return _hasSource ? _model : nullptr; }
    TemplateListModel *Model() const { return _model; }
    QItemSelectionModel *RowSelection() const { return _selection; }
    // The rows in database order (made on request).
    std::vector<TemplateViewModel> Templates() const { return _model->Rows(); }
    // The first selected row, or none.
    std::optional<TemplateViewModel> SelectedTemplate() const;

    void SetDbInterface(SQLiteDatabaseInterface *db);

    void LoadTemplates(std::optional<TemplateSelectionKey> key = std::nullopt);
    // Exact (ordinal) name comparison.
    void SelectTemplateByName(const QString &name);
    void ClearTemplates(bool detachSource);
    void ResetSort();
    void Dispose();

signals:
    void ScrollSelectionIntoViewRequested();

private:
    void SetIsInDefaultSortOrder(bool value)
    {
        Set(_isInDefaultSortOrder, value, QStringLiteral("IsInDefaultSortOrder"));
    }
    void OnDatabaseOpened(SQLiteDatabaseInterface *db) override { SetDbInterface(db); }
    void OnDatabaseClosed() override;
    void OnFileTableChanged(const TableChangedEvent &e) override;
    void OnCultureChanged() override;
    void AttachSource();
    std::optional<TemplateSelectionKey> GetSelectedTemplateKey() const;
    void RestoreSelection(const std::optional<TemplateSelectionKey> &key);
    int FindTemplateIndexByKey(const TemplateSelectionKey &key) const;
    void SelectViewRow(int viewRow);

    TemplateListModel *_model;
    TemplateTable _spareTable; // the previous load's storage, read into again
    QItemSelectionModel *_selection;
    bool _isInDefaultSortOrder = true;
    bool _hasSource = true;
    bool _rebuilding = false;
    Command *_resetSortCommand;
};

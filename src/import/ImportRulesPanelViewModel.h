/*
 * Keeps the editor's state in three stages: all rules as read, the filtered copy shown through the
 * table model, and the edit fields of one selected rule. The edit fields are measured against a
 * snapshot taken at selection, which yields HasChanges and so the state of the save command. Views
 * read through the getters, write through the setters and follow the raised property names. Filter
 * changes rebuild only the filtered stage; a save or delete rebuilds all three.
 */
#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <vector>

#include "core/Money.h"
#include "database/ImportRuleDisplayItem.h"
#include "import/ProfileFilterItem.h"
#include "import/TemplateFilterItem.h"
#include "mvvm/ViewModelBase.h"

class Command;
class ImportRulesTableModel;
class SQLiteDatabaseInterface;

// The import rules editor: every rule of every import profile in one list, filtered by profile
// and template; the selected rule can be edited, saved or deleted, and its whole profile
// deleted. UI thread only. The database is read at construction and after each save or delete;
// changes made elsewhere while the editor is open are not seen. On a write-protected file
// (IsReadOnly) nothing can be changed. Failures of the data access reach the command's caller.
class ImportRulesPanelViewModel : public ViewModelBase
{
    Q_OBJECT

public:
    // Reads the database right away, so dbInterface must be valid here and stay so for as long as
    // this object is used.
    explicit ImportRulesPanelViewModel(SQLiteDatabaseInterface *dbInterface, QObject *parent = nullptr);
    ~ImportRulesPanelViewModel() override;
    void Dispose() {}

    // Created with this object as its parent. The same model is refilled on each filter change, so
    // the pointer can be kept.
    ImportRulesTableModel *Source() const { return _source; }
    // The row of the grid the editor selected itself (after a refresh), or -1.
    int SourceSelectedRow() const { return _sourceSelectedRow; }
    // To be called with the grid's row; a row that holds no rule clears the selection.
    void OnGridSelectionChanged(int row);

    // The list is replaced by each save or delete, so references to its elements must not be kept
    // across those.
    const std::vector<ImportRuleDisplayItem> &AllRules() const { return _allRules; }
    const std::vector<ImportRuleDisplayItem> &FilteredRules() const { return _filteredRules; }
    const QList<ProfileFilterItem> &ProfileFilters() const { return _profileFilters; }
    const QList<TemplateFilterItem> &TemplateFilters() const { return _templateFilters; }
    // Every template a rule can be given, while TemplateFilters lists only those in use, after an
    // "all" entry.
    const QList<TemplateFilterItem> &TemplateAssignments() const { return _templateAssignments; }
    const std::optional<ProfileFilterItem> &SelectedProfileFilter() const { return _selectedProfileFilter; }
    void SetSelectedProfileFilter(const std::optional<ProfileFilterItem> &item);
    const std::optional<TemplateFilterItem> &SelectedTemplateFilter() const
    {
        return _selectedTemplateFilter;
    }
    void SetSelectedTemplateFilter(const std::optional<TemplateFilterItem> &item);
    const std::optional<ImportRuleDisplayItem> &SelectedRule() const { return _selectedRule; }
    // Overwrites all edit fields and clears the status, also when the same rule is set again.
    void SetSelectedRule(const std::optional<ImportRuleDisplayItem> &rule);

    const QString &EditPattern1() const { return _editPattern1; }
    void SetEditPattern1(const QString &value);
    const QString &EditPattern2() const { return _editPattern2; }
    void SetEditPattern2(const QString &value);
    const QString &EditPattern3() const { return _editPattern3; }
    void SetEditPattern3(const QString &value);
    // Empty when no template is chosen, as for an orphaned rule.
    const std::optional<TemplateFilterItem> &EditSelectedTemplate() const { return _editSelectedTemplate; }
    void SetEditSelectedTemplate(const std::optional<TemplateFilterItem> &item);
    int EditPriority() const { return _editPriority; }
    void SetEditPriority(int value);
    bool EditUseAmountTolerance() const { return _editUseAmountTolerance; }
    void SetEditUseAmountTolerance(bool value);
    Money EditMatchAmount() const { return _editMatchAmount; }
    void SetEditMatchAmount(Money value);
    const QString &EditMatchAmountText() const { return _editMatchAmountText; }
    // Text that cannot be parsed is ignored: value and text both keep their previous state.
    void SetEditMatchAmountText(const QString &text);
    Money EditAmountTolerancePercent() const { return _editTolerance; }
    // Limited to 0 to 100.
    void SetEditAmountTolerancePercent(Money value);
    const QString &EditAmountTolerancePercentText() const { return _editToleranceText; }
    void SetEditAmountTolerancePercentText(const QString &text);
    bool EditAutoUpdateAmount() const { return _editAutoUpdateAmount; }
    void SetEditAutoUpdateAmount(bool value);

    bool HasSelection() const { return _hasSelection; }
    bool IsOrphanedSelected() const { return _isOrphanedSelected; }
    bool HasChanges() const { return _hasChanges; }
    const QString &StatusMessage() const { return _statusMessage; }
    bool IsReadOnly() const { return _isReadOnly; }
    void SetIsReadOnly(bool value);
    bool IsEditable() const { return !_isReadOnly; }
    // Counts all rules regardless of the filters; FilteredRuleCount gives the number shown.
    int TotalRuleCount() const { return static_cast<int>(_allRules.size()); }
    int FilteredRuleCount() const { return static_cast<int>(_filteredRules.size()); }

    Command *CloseCommand() const { return _closeCommand; }
    Command *SaveRuleCommand() const { return _saveRuleCommand; }
    Command *DeleteRuleCommand() const { return _deleteRuleCommand; }
    Command *DeleteProfileCommand() const { return _deleteProfileCommand; }

signals:
    // Emitted by the close command with true; unsaved edits are not asked about.
    void Completed(bool result);

private:
    // The selected rule's values as the edit fields first received them. It is reset on each
    // selection, and UpdateHasChanges compares against it.
    struct Loaded
    {
        QString Pattern1, Pattern2, Pattern3;
        int TemplateId = 0;
        int Priority = 0;
        bool HasMatchAmount = false;
        Money MatchAmount;
        // Also the value shown for a rule that has no stored tolerance.
        Money Tolerance = Money::FromUnits(5);
        bool HasFlag = false;
        // The stored text, kept so that saving an already flagged rule does not reset it.
        QString Flag;
    };

    void LoadData();
    void ApplyFilters();
    void OnSelectedRuleChanged();
    void UpdateHasChanges();
    void OnSaveRule();
    void OnDeleteRule();
    void OnDeleteProfile();
    void RefreshData();
    void SetStatus(const QString &text);

    // Not owned; the destructor does not delete it.
    SQLiteDatabaseInterface *_dbInterface;
    ImportRulesTableModel *_source;
    int _sourceSelectedRow = -1;
    std::vector<ImportRuleDisplayItem> _allRules, _filteredRules;
    QList<ProfileFilterItem> _profileFilters;
    QList<TemplateFilterItem> _templateFilters, _templateAssignments;
    std::optional<ProfileFilterItem> _selectedProfileFilter;
    std::optional<TemplateFilterItem> _selectedTemplateFilter;
    // A copy, independent of the lists, so it survives filtering and reloading until it is
    // replaced.
    std::optional<ImportRuleDisplayItem> _selectedRule;

    QString _editPattern1 = QStringLiteral(""), _editPattern2, _editPattern3;
    std::optional<TemplateFilterItem> _editSelectedTemplate;
    int _editPriority = 0;
    bool _editUseAmountTolerance = false;
    Money _editMatchAmount;
    // Held as a percentage, so 5 means five percent.
    Money _editTolerance;
    // What the amount boxes show: the value's text, or what the user typed for it.
    QString _editMatchAmountText, _editToleranceText;
    bool _editAutoUpdateAmount = false;
    Loaded _loaded;

    // The first three follow from the selection and the edit fields; _isReadOnly is set from
    // outside through SetIsReadOnly.
    bool _hasSelection = false, _isOrphanedSelected = false, _hasChanges = false, _isReadOnly = false;
    QString _statusMessage = QStringLiteral("");

    // Assigned in the constructor's body before the first load, and not replaced afterwards.
    Command *_closeCommand, *_saveRuleCommand, *_deleteRuleCommand, *_deleteProfileCommand;
};

/*
 * Reads every import rule and template from the database, narrows the rules by two filters into
 * the table model, and copies the selected rule into edit fields. A grid selection goes through
 * SetSelectedRule, which takes a snapshot of the rule and fills the fields from it. Each field
 * setter then compares all fields with that snapshot to decide whether there is something to save.
 * Saving and deleting write to the database first, then RefreshData reloads everything and
 * restores filters and selection by id. Status texts are set after the refresh, because selecting
 * a rule clears them.
 */
#include "import/ImportRulesPanelViewModel.h"

#include <QLocale>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <cstdlib>

#include "core/AmountParser.h"
#include "core/CompositeFormatter.h"
#include "core/General.h"
#include "core/NumberFormatter.h"
#include "core/NumberParser.h"
#include "core/OverlayDialogHelper.h"
#include "core/Res.h"
#include "database/SQLiteDatabaseInterface.h"
#include "import/ImportRulesTableModel.h"
#include "mvvm/Command.h"

namespace {

// Uses the default locale, the same one the text setters parse with, so a formatted value can be
// read back.
QString Format(Money value, int decimals)
{
    return NumberFormatter::FormatNumber(NumberFormatter::ToDecimal(value), decimals, QLocale());
}

// A number of the current culture; nullopt when the text is not one.
std::optional<Money> ParseNumber(const QString &text)
{
    NumberParseOptions options;
    // Text such as "1e2" is refused instead of being read as 100.
    options.AllowExponent = false;
    return NumberParser::TryParseMoney(text, QLocale(), options);
}

// Amounts within a thousandth count as unchanged.
bool Differs(Money a, Money b)
{
    // The comparison is strict: 10.001 against 10.000 is still unchanged, 10.002 is a change.
    return std::llabs(a.Ticks() - b.Ticks()) > Money::TicksPerUnit / 1000;
}

std::optional<double> ToDouble(Money value)
{
    return value.ToDouble();
}

bool LessByName(const QString &a, const QString &b)
{
    return QString::localeAwareCompare(a, b) < 0;
}

} // namespace

ImportRulesPanelViewModel::ImportRulesPanelViewModel(SQLiteDatabaseInterface *dbInterface, QObject *parent)
    : ViewModelBase(parent), _dbInterface(dbInterface), _source(new ImportRulesTableModel(this))
{
    // The texts are derived from the start values here, since no setter has run yet to format
    // them.
    _editMatchAmountText = Format(_editMatchAmount, 2);
    _editToleranceText = Format(_editTolerance, 1);
    _closeCommand = Command::Create(this, [this] { emit Completed(true); });
    // Saving needs a first pattern with more than whitespace in it. The property names observed
    // below must match what this condition reads, or the command's state would go stale when one
    // of them changes.
    _saveRuleCommand = Command::Create(
        this, [this] { OnSaveRule(); },
        [this] {
            return _hasSelection && !_editPattern1.trimmed().isEmpty() && _hasChanges && !_isReadOnly;
        });
    _saveRuleCommand->ObserveProperties(this, {QStringLiteral("HasSelection"), QStringLiteral("EditPattern1"),
                                               QStringLiteral("HasChanges"), QStringLiteral("IsReadOnly")});
    _deleteRuleCommand = Command::Create(
        this, [this] { OnDeleteRule(); }, [this] { return _hasSelection && !_isReadOnly; });
    _deleteRuleCommand->ObserveProperties(this,
                                          {QStringLiteral("HasSelection"), QStringLiteral("IsReadOnly")});
    // The profile to delete is taken from the selected rule, not from the profile filter, so a
    // selection is required here too.
    _deleteProfileCommand = Command::Create(
        this, [this] { OnDeleteProfile(); }, [this] { return _hasSelection && !_isReadOnly; });
    _deleteProfileCommand->ObserveProperties(this,
                                             {QStringLiteral("HasSelection"), QStringLiteral("IsReadOnly")});
    // Comes last, so that the commands already exist when loading raises its property changes.
    LoadData();
}

ImportRulesPanelViewModel::~ImportRulesPanelViewModel() = default;

// ---- Loading and filtering ----

void ImportRulesPanelViewModel::LoadData()
{
    // The tables have to exist before the rules and templates are read from them.
    _dbInterface->EnsureImportTablesExist();
    _allRules = _dbInterface->GetAllRulesWithProfileInfo();

    // The id -1 stands for no restriction. Sorting happens on a separate list, so this entry stays
    // in front whatever its translated name is.
    _profileFilters = {ProfileFilterItem{-1, Res(u"AllProfiles")}};
    QList<ProfileFilterItem> profiles;
    // Profiles are collected from the rules, so one without rules gets no filter entry. Rules of
    // (3, "Bank"), (3, "Bank") and (4, "Card") give two entries. Id and name together form the
    // key, so one id under two names would be listed twice.
    QSet<QPair<int, QString>> seenProfiles;
    for (const ImportRuleDisplayItem &rule : _allRules)
        if (!seenProfiles.contains({rule.ProfileId, rule.ProfileName})) {
            seenProfiles.insert({rule.ProfileId, rule.ProfileName});
            profiles.append({rule.ProfileId, rule.ProfileName});
        }
    std::stable_sort(profiles.begin(), profiles.end(),
                     [](const ProfileFilterItem &a, const ProfileFilterItem &b) {
                         return LessByName(a.DisplayName, b.DisplayName);
                     });
    _profileFilters.append(profiles);

    std::vector<ImportTemplateData> templates = _dbInterface->GetAllTemplatesImport();
    std::stable_sort(templates.begin(), templates.end(),
                     [](const ImportTemplateData &a, const ImportTemplateData &b) {
                         return LessByName(a.TemplateName, b.TemplateName);
                     });
    // The filter offers only templates some rule refers to, while the assignment list offers all
    // of them. With templates 1, 2 and 3 and rules using only 2, the filter holds "all" and 2, the
    // assignments 1, 2 and 3.
    QSet<int> used;
    for (const ImportRuleDisplayItem &rule : _allRules)
        used.insert(rule.TemplateId);
    _templateFilters = {TemplateFilterItem{-1, Res(u"AllTemplates")}};
    _templateAssignments.clear();
    for (const ImportTemplateData &t : templates) {
        if (used.contains(t.TemplateId)) _templateFilters.append({t.TemplateId, t.TemplateName});
        _templateAssignments.append({t.TemplateId, t.TemplateName});
    }

    // Loading drops both filters back to "all"; RefreshData therefore notes their ids beforehand.
    // The lists hold at least that first entry, so front() is valid.
    _selectedProfileFilter = _profileFilters.front();
    _selectedTemplateFilter = _templateFilters.front();
    // These members were assigned directly, not through Set, so their changes must be announced by
    // hand.
    Raise({QStringLiteral("ProfileFilters"), QStringLiteral("TemplateFilters"),
           QStringLiteral("TemplateAssignments"), QStringLiteral("TotalRuleCount"),
           QStringLiteral("SelectedProfileFilter"), QStringLiteral("SelectedTemplateFilter")});
    ApplyFilters();
}

void ImportRulesPanelViewModel::ApplyFilters()
{
    _filteredRules.clear();
    for (const ImportRuleDisplayItem &rule : _allRules) {
        // A missing filter and a negative id both let every rule through. A rule must pass both
        // filters: profile 3 with template -1 shows all rules of profile 3.
        if (_selectedProfileFilter && _selectedProfileFilter->ProfileId >= 0 &&
            rule.ProfileId != _selectedProfileFilter->ProfileId)
            continue;
        if (_selectedTemplateFilter && _selectedTemplateFilter->TemplateId >= 0 &&
            rule.TemplateId != _selectedTemplateFilter->TemplateId)
            continue;
        _filteredRules.push_back(rule);
    }
    Raise(QStringLiteral("FilteredRuleCount"));
    // A new source: unsorted and without a selection; the rule in the edit area stays.
    _source->Reset(_filteredRules);
    // Row numbers of the previous contents mean nothing after the reset. RefreshData sets the row
    // again once it has found its rule.
    _sourceSelectedRow = -1;
    Raise({QStringLiteral("Source"), QStringLiteral("SourceSelectedRow")});
}

// Filters again even when the same item is set. The selected rule is left alone, so it can be in
// the edit area while the filter hides it from the grid.
void ImportRulesPanelViewModel::SetSelectedProfileFilter(const std::optional<ProfileFilterItem> &item)
{
    _selectedProfileFilter = item;
    Raise(QStringLiteral("SelectedProfileFilter"));
    ApplyFilters();
}

void ImportRulesPanelViewModel::SetSelectedTemplateFilter(const std::optional<TemplateFilterItem> &item)
{
    _selectedTemplateFilter = item;
    Raise(QStringLiteral("SelectedTemplateFilter"));
    ApplyFilters();
}

// A row without a rule clears the selection. The rule is copied, so it stays valid when a later
// filter change resets the model.
void ImportRulesPanelViewModel::OnGridSelectionChanged(int row)
{
    const ImportRuleDisplayItem *rule = _source->RuleAt(row);
    SetSelectedRule(rule ? std::optional<ImportRuleDisplayItem>(*rule) : std::nullopt);
}

// ---- Selection and edit fields ----

void ImportRulesPanelViewModel::SetSelectedRule(const std::optional<ImportRuleDisplayItem> &rule)
{
    _selectedRule = rule;
    Raise(QStringLiteral("SelectedRule"));
    OnSelectedRuleChanged();
}

// Replaces the snapshot and then every edit field, which discards unsaved edits. The snapshot must
// be filled first, because each setter compares against it.
void ImportRulesPanelViewModel::OnSelectedRuleChanged()
{
    Set(_hasSelection, _selectedRule.has_value(), QStringLiteral("HasSelection"));
    Set(_isOrphanedSelected, _selectedRule && _selectedRule->IsOrphaned,
        QStringLiteral("IsOrphanedSelected"));
    // Without a selection these defaults go into the fields: empty patterns, priority 0, no amount
    // and a tolerance of 5 percent.
    _loaded = Loaded();
    std::optional<TemplateFilterItem> chosen;
    if (_selectedRule) {
        const ImportRuleDisplayItem &r = *_selectedRule;
        _loaded.Pattern1 = r.TextPattern1;
        _loaded.Pattern2 = r.TextPattern2;
        _loaded.Pattern3 = r.TextPattern3;
        _loaded.TemplateId = r.TemplateId;
        _loaded.Priority = r.Priority;
        // Whether a match amount is stored decides the checkbox; a stored amount of 0 still counts
        // as present.
        _loaded.HasMatchAmount = r.MatchAmount.has_value();
        _loaded.MatchAmount = r.MatchAmount ? Money::FromDouble(*r.MatchAmount) : Money();
        _loaded.Tolerance =
            r.AmountTolerancePercent ? Money::FromDouble(*r.AmountTolerancePercent) : Money::FromUnits(5);
        // Null means no flag, while an empty but non-null text counts as one. The text itself is
        // kept so that saving can write it back unchanged.
        _loaded.HasFlag = !r.AutoUpdateMatchAmount.isNull();
        _loaded.Flag = r.AutoUpdateMatchAmount;
        // An orphaned rule shows no chosen template, even if its id happened to be in the list.
        if (!r.IsOrphaned)
            for (const TemplateFilterItem &t : _templateAssignments)
                if (t.TemplateId == r.TemplateId) {
                    chosen = t;
                    break;
                }
    }
    SetEditPattern1(_loaded.Pattern1);
    SetEditPattern2(_loaded.Pattern2);
    SetEditPattern3(_loaded.Pattern3);
    SetEditSelectedTemplate(chosen);
    SetEditPriority(_loaded.Priority);
    SetEditUseAmountTolerance(_loaded.HasMatchAmount);
    SetEditMatchAmount(_loaded.MatchAmount);
    SetEditAmountTolerancePercent(_loaded.Tolerance);
    SetEditAutoUpdateAmount(_loaded.HasFlag);
    // The setters above compared half-filled fields with the new snapshot, and a stored priority
    // of 1500 would have been clamped to 999, so the flag may be set by now. A freshly selected
    // rule starts as unchanged.
    Set(_hasChanges, false, QStringLiteral("HasChanges"));
    SetStatus(QStringLiteral(""));
}

void ImportRulesPanelViewModel::UpdateHasChanges()
{
    bool changed = false;
    if (_selectedRule) {
        // No chosen template counts as id 0, the same value OnSaveRule writes.
        const int templateId = _editSelectedTemplate ? _editSelectedTemplate->TemplateId : 0;
        // A missing pattern and an empty one compare equal (as QStrings do).
        changed = _editPattern1 != _loaded.Pattern1 || _editPattern2 != _loaded.Pattern2 ||
                  _editPattern3 != _loaded.Pattern3 || templateId != _loaded.TemplateId ||
                  _editPriority != _loaded.Priority || _editUseAmountTolerance != _loaded.HasMatchAmount ||
                  Differs(_editMatchAmount, _loaded.MatchAmount) ||
                  Differs(_editTolerance, _loaded.Tolerance) || _editAutoUpdateAmount != _loaded.HasFlag;
    }
    Set(_hasChanges, changed, QStringLiteral("HasChanges"));
}

// The text is kept as typed and trimmed only on saving, so an added trailing space counts as a
// change.
void ImportRulesPanelViewModel::SetEditPattern1(const QString &value)
{
    Set(_editPattern1, value, QStringLiteral("EditPattern1"));
    UpdateHasChanges();
}

void ImportRulesPanelViewModel::SetEditPattern2(const QString &value)
{
    Set(_editPattern2, value, QStringLiteral("EditPattern2"));
    UpdateHasChanges();
}

void ImportRulesPanelViewModel::SetEditPattern3(const QString &value)
{
    Set(_editPattern3, value, QStringLiteral("EditPattern3"));
    UpdateHasChanges();
}

void ImportRulesPanelViewModel::SetEditSelectedTemplate(const std::optional<TemplateFilterItem> &item)
{
    if (_editSelectedTemplate != item) {
        _editSelectedTemplate = item;
        Raise(QStringLiteral("EditSelectedTemplate"));
    }
    UpdateHasChanges();
}

// Values outside 0 to 999 are pulled to the nearer end: 1200 becomes 999, -5 becomes 0.
void ImportRulesPanelViewModel::SetEditPriority(int value)
{
    Set(_editPriority, std::clamp(value, 0, 999), QStringLiteral("EditPriority"));
    UpdateHasChanges();
}

// Switching off keeps the amount and tolerance in their fields, so switching on again brings them
// back; saving while off leaves both out.
void ImportRulesPanelViewModel::SetEditUseAmountTolerance(bool value)
{
    Set(_editUseAmountTolerance, value, QStringLiteral("EditUseAmountTolerance"));
    UpdateHasChanges();
}

// For values set by code: the text is rewritten with two decimals. Text typed by the user goes
// through SetEditMatchAmountText, which does not reformat it.
void ImportRulesPanelViewModel::SetEditMatchAmount(Money value)
{
    Set(_editMatchAmount, value, QStringLiteral("EditMatchAmount"));
    Set(_editMatchAmountText, Format(value, 2), QStringLiteral("EditMatchAmountText"));
    UpdateHasChanges();
}

// Blank text means zero. In a culture with a decimal point, typing "12.5" sets the value 12.5 and
// leaves the text at "12.5", not "12.50", so the box does not change under the user's cursor.
void ImportRulesPanelViewModel::SetEditMatchAmountText(const QString &text)
{
    const std::optional<Money> parsed =
        text.trimmed().isEmpty() ? std::optional<Money>(Money()) : AmountParser::TryParse(text, QLocale());
    if (!parsed) return; // the previous value stays
    Set(_editMatchAmount, *parsed, QStringLiteral("EditMatchAmount"));
    Set(_editMatchAmountText, text, QStringLiteral("EditMatchAmountText"));
    UpdateHasChanges();
}

void ImportRulesPanelViewModel::SetEditAmountTolerancePercent(Money value)
{
    value = std::clamp(value, Money(), Money::FromUnits(100));
    Set(_editTolerance, value, QStringLiteral("EditAmountTolerancePercent"));
    Set(_editToleranceText, Format(value, 1), QStringLiteral("EditAmountTolerancePercentText"));
    UpdateHasChanges();
}

void ImportRulesPanelViewModel::SetEditAmountTolerancePercentText(const QString &text)
{
    const std::optional<Money> parsed =
        text.trimmed().isEmpty() ? std::optional<Money>(Money()) : ParseNumber(text);
    if (!parsed) return;
    // Text in range stays as typed; otherwise it is replaced by the limit. Typing 150 gives the
    // value 100 and a text of 100 with one decimal, so box and value agree.
    const Money clamped = std::clamp(*parsed, Money(), Money::FromUnits(100));
    Set(_editTolerance, clamped, QStringLiteral("EditAmountTolerancePercent"));
    Set(_editToleranceText, clamped == *parsed ? text : Format(clamped, 1),
        QStringLiteral("EditAmountTolerancePercentText"));
    UpdateHasChanges();
}

void ImportRulesPanelViewModel::SetEditAutoUpdateAmount(bool value)
{
    Set(_editAutoUpdateAmount, value, QStringLiteral("EditAutoUpdateAmount"));
    UpdateHasChanges();
}

void ImportRulesPanelViewModel::SetIsReadOnly(bool value)
{
    // IsEditable is derived from this field and has to be announced along with it, but only on a
    // real change.
    if (Set(_isReadOnly, value, QStringLiteral("IsReadOnly"))) Raise(QStringLiteral("IsEditable"));
}

void ImportRulesPanelViewModel::SetStatus(const QString &text)
{
    Set(_statusMessage, text, QStringLiteral("StatusMessage"));
}

// ---- Saving and deleting ----

void ImportRulesPanelViewModel::OnSaveRule()
{
    if (!_selectedRule || _isReadOnly) return;
    const int templateId = _editSelectedTemplate ? _editSelectedTemplate->TemplateId : 0;
    // Both stay empty while the checkbox is off, whatever the fields hold, so the rule is saved
    // without amount matching.
    std::optional<double> matchAmount, tolerance;
    if (_editUseAmountTolerance) {
        matchAmount = ToDouble(_editMatchAmount);
        tolerance = ToDouble(_editTolerance);
    }
    // Stays null unless both checkboxes are on. A flag the rule already had is written back as
    // loaded; a newly ticked one starts as "0".
    QString flag;
    if (_editUseAmountTolerance && _editAutoUpdateAmount)
        flag = _loaded.HasFlag ? _loaded.Flag : QStringLiteral("0");
    // Turns a null pattern into an empty, non-null one, since a null QString and an empty one are
    // distinct values.
    const auto trimmed = [](const QString &p) {
        return p.trimmed().isEmpty() ? QStringLiteral("") : p.trimmed();
    };
    _dbInterface->UpdateImportRule(_selectedRule->RuleId, _editPattern1.trimmed(), trimmed(_editPattern2),
                                   trimmed(_editPattern3), templateId, _editPriority, matchAmount, tolerance,
                                   flag, true);
    RefreshData();
    // Must follow the refresh, which reselects the rule and thereby clears the status.
    SetStatus(Res(u"RuleSaved"));
}

void ImportRulesPanelViewModel::OnDeleteRule()
{
    if (!_selectedRule || _isReadOnly) return;
    _dbInterface->DeleteImportRule(_selectedRule->RuleId);
    // The deleted id is no longer found, so the refresh ends with no selection and empty edit
    // fields.
    RefreshData();
    SetStatus(Res(u"RuleDeleted"));
}

void ImportRulesPanelViewModel::OnDeleteProfile()
{
    if (!_selectedRule || _isReadOnly) return;
    // Copied now, because the selection may be a different one when the question is answered.
    const int profileId = _selectedRule->ProfileId;
    const QString profileName = _selectedRule->ProfileName;
    // Counts in all rules, not the filtered ones: with 2 of a profile's 5 rules shown, the
    // question says 5.
    const auto count =
        std::count_if(_allRules.begin(), _allRules.end(),
                      [profileId](const ImportRuleDisplayItem &r) { return r.ProfileId == profileId; });
    QPointer<ImportRulesPanelViewModel> self(this);
    OverlayDialogHelper::ShowConfirmationDialog(
        Res(u"DeleteProfile"),
        CompositeFormatter::Format(Res(u"ConfirmDeleteProfile"),
                                   {profileName, static_cast<qlonglong>(count)}),
        [self, profileId](bool confirmed) {
            // The editor may have closed while the question was open.
            if (!confirmed || !self || self->_isReadOnly) return;
            self->_dbInterface->DeleteImportProfile(profileId);
            self->RefreshData();
            self->SetStatus(Res(u"ProfileDeleted"));
        });
}

// Reloads after a write and puts filters and selection back by id, since the old items and row
// numbers may no longer exist. The ids must be read before LoadData, which resets the filters.
void ImportRulesPanelViewModel::RefreshData()
{
    const int profileFilterId = _selectedProfileFilter ? _selectedProfileFilter->ProfileId : -1;
    const int templateFilterId = _selectedTemplateFilter ? _selectedTemplateFilter->TemplateId : -1;
    const int ruleId = _selectedRule ? _selectedRule->RuleId : 0; // rule ids start at 1
    LoadData();
    // Falls back to "all" when the filtered profile is gone, for example after its last rule was
    // deleted.
    std::optional<ProfileFilterItem> profileFilter = _profileFilters.front();
    for (const ProfileFilterItem &f : _profileFilters)
        if (f.ProfileId == profileFilterId) profileFilter = f;
    SetSelectedProfileFilter(profileFilter);
    std::optional<TemplateFilterItem> templateFilter = _templateFilters.front();
    for (const TemplateFilterItem &f : _templateFilters)
        if (f.TemplateId == templateFilterId) templateFilter = f;
    SetSelectedTemplateFilter(templateFilter);
    std::optional<ImportRuleDisplayItem> reselected;
    if (ruleId > 0) {
        // Looked up only after both filters are back, because rows count within the filtered list.
        // A rule the filters now hide is not selected again.
        const int row = _source->RowOfRule(ruleId);
        if (row >= 0) {
            reselected = *_source->RuleAt(row);
            _sourceSelectedRow = row;
            Raise(QStringLiteral("SourceSelectedRow"));
        }
    }
    // Runs even when nothing was found, so the edit fields never keep a deleted rule, and a found
    // one is shown with its freshly read values.
    SetSelectedRule(reselected);
}

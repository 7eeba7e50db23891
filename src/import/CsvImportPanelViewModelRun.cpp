/*
 * Stores and deletes profiles and drives an import as an exchange with the host. ExecuteImport
 * reads the statement and may ask about lines to leave out, ContinueImportAfterPreDuplicates
 * filters the list into _pendingActions, and ProcessNextImportLine emits the line at
 * _currentActionIndex. The run then rests until AdvanceImport or StopImport is called, and
 * FinishImport clears the state and reports. _importedLineNumbers outlasts a run, so a repeated
 * import leaves out lines already taken. A rule changed meanwhile sets _rulesChangedDuringImport,
 * which is acted on before the next line is offered.
 */
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/OverlayDialogHelper.h"
#include "core/PlatformExceptions.h"
#include "core/UserSettings.h"
#include "import/CsvImportPanelViewModel.h"
#include "services/CsvFileReader.h"
#include "services/ImportProfileOps.h"
#include "services/ImportRuleMatcher.h"
#include "services/SqliteImportDataAccess.h"

// The CSV import dialog's saving: the profile saved or deleted on request, and the import run
// (the statement's proposals handed to the host one at a time, the profile and rules kept on
// the way).

// ---- Saving profiles ----

void CsvImportPanelViewModel::ExecuteSaveProfile()
{
    if (!_importDataAccess) return;
    if (_profileName.trimmed().isEmpty()) {
        SetStatus(Text("ImportCsvProfileName"));
        return;
    }
    if (!_selectedBankAccount) {
        SetStatus(Text("ImportCsvSaveProfileNoBankAccount"));
        return;
    }
    // This is 0 unless the selected profile fits both the account and the statement's IBAN. With
    // 0, any stored profile of the same name counts as a clash below.
    const int targetId = OwnedProfileId();
    // Case is ignored, so "Giro" clashes with "giro". The profile being saved is exempt, so saving
    // it again under its own name asks nothing.
    for (const ImportProfile &p : _profiles)
        if (p.ProfileName.compare(_profileName, Qt::CaseInsensitive) == 0 && p.ProfileId != targetId) {
            // The id is copied because the answer may come after _profiles has been reloaded, when
            // p would no longer be valid.
            const int otherId = p.ProfileId;
            OverlayDialogHelper::ShowConfirmationDialog(
                Text("ImportCsvProfileOverwriteTitle"),
                Text("ImportCsvProfileOverwriteMessage", {_profileName}), [this, otherId](bool yes) {
                    if (yes) SaveProfileAs(otherId);
                });
            // Saving goes on in the callback; going further here would save before the user has
            // answered.
            return;
        }
    SaveProfileAs(targetId);
}

// Stores the current settings under targetId. A targetId of 0 leaves the id that
// BuildProfileFromCurrentSettings chose. When overwriting, the other id replaces it: with an own
// profile 3 and a target of 7, the settings go into 7.
void CsvImportPanelViewModel::SaveProfileAs(int targetId)
{
    ImportProfile profile = BuildProfileFromCurrentSettings();
    if (targetId > 0) profile.ProfileId = targetId;
    // The id that comes back is the one to look for in the reloaded list, since a new profile had
    // none before.
    profile.ProfileId = _importDataAccess->SaveProfile(profile);
    LoadProfiles();
    for (const ImportProfile &p : _profiles)
        if (p.ProfileId == profile.ProfileId) SetSelectedProfile(p);
    // Tells FinishImport that no automatic save is needed after the run.
    _profileSavedDuringSession = true;
    SetStatus(Text("ImportCsvProfileSaved", {_profileName}));
    UpdateShowProfileSelector();
}

void CsvImportPanelViewModel::ExecuteDeleteProfile()
{
    // An id below 1 belongs to no stored profile, so there is nothing to delete.
    if (!_importDataAccess || !_selectedProfile || _selectedProfile->ProfileId < 1) return;
    // A copy, because the selection may have changed by the time the user answers, and the name is
    // still needed for the message after the deletion.
    const ImportProfile profile = *_selectedProfile;
    OverlayDialogHelper::ShowConfirmationDialog(
        Text("ImportCsvDeleteProfileTitle"), Text("ImportCsvDeleteProfileMessage", {profile.ProfileName}),
        [this, profile](bool yes) {
            if (!yes) return;
            _importDataAccess->DeleteProfile(profile.ProfileId);
            LoadProfiles();
            SetSelectedProfile(std::nullopt);
            // The name goes with the profile. If a later import saves automatically,
            // AutoSaveProfile then takes the account's path or name and not the deleted one.
            SetProfileName(QStringLiteral(""));
            SetStatus(Text("ImportCsvProfileDeleted", {profile.ProfileName}));
            UpdateShowProfileSelector();
        });
}

// ---- Import run ----

void CsvImportPanelViewModel::ExecuteImport()
{
    if (!_engine || !_selectedBankAccount) return;
    // Continues from earlier runs: after 5 imported lines a second run starts at 5. The skipped
    // and failed counts start at 0 each time.
    Set(_importedCount, _importedLineNumbers ? static_cast<int>(_importedLineNumbers->size()) : 0,
        QStringLiteral("ImportedCount"));
    Set(_skippedCount, 0, QStringLiteral("SkippedCount"));
    _autoSkippedCount = 0;
    _preDuplicateSkippedCount = 0;
    Set(_failedCount, 0, QStringLiteral("FailedCount"));
    SetFlag(_showCloseButton, false, QStringLiteral("ShowCloseButton"));
    SetFlag(_showImportButton, true, QStringLiteral("ShowImportButton"));
    std::vector<ImportLineAction> actions;
    int preDuplicates = 0;
    try {
        const ImportProfile profile = BuildProfileFromCurrentSettings();
        // The run reads the file again: it may have changed since the preview.
        ++_fileReads;
        const QStringList lines =
            CsvParser::SplitLines(CsvFileReader::ReadText(_filePath, ImportProfileOps::GetEncoding(profile)));
        const CsvParseResult parsed =
            CsvParser::ParseLines(lines, ImportProfileOps::ToCsvParseConfig(profile));
        if (parsed.Rows.empty()) {
            SetStatus(Text("ImportCsvNoRows"));
            return;
        }
        // Rules hang on a stored profile. The id is 0 when the selected profile is of another
        // account or IBAN, so such a profile's rules are not applied.
        const std::vector<ImportRule> rules = profile.ProfileId > 0
                                                  ? _importDataAccess->GetRulesForProfile(profile.ProfileId)
                                                  : std::vector<ImportRule>();
        actions =
            CsvImportEngine::ProcessAllRows(parsed, profile, rules, _importDataAccess->GetAllTemplates());
        _engine->DetectDuplicates(actions);
        // Lines are recognised by their number in the file: if 2 and 5 were imported before, this
        // run offers the others.
        if (_importedLineNumbers && !_importedLineNumbers->isEmpty())
            actions.erase(std::remove_if(actions.begin(), actions.end(),
                                         [this](const ImportLineAction &a) {
                                             return _importedLineNumbers->contains(a.Line.LineNumber);
                                         }),
                          actions.end());
        // Counted after the lines of earlier runs are gone, so the question concerns what is still
        // to be imported.
        preDuplicates = CsvImportEngine::CountPreDuplicateNonDuplicateLines(actions);
    } catch (const std::exception &e) {
        SetStatus(Text("ImportCsvParseError", {ExceptionMessage(e)}));
        return;
    }
    // Without such lines there is nothing to ask, and the run starts directly.
    if (preDuplicates < 1) {
        ContinueImportAfterPreDuplicates(std::move(actions), false, 0);
        return;
    }
    // A remembered "no" is an answer too: the condition tests whether a choice is stored, and its
    // value is passed on as skip.
    if (const std::optional<bool> remembered = UserSettings::SkipPreDuplicateLines()) {
        ContinueImportAfterPreDuplicates(std::move(actions), *remembered, preDuplicates);
        return;
    }
    // The dialog may answer after this method has returned, so the callback keeps the list alive.
    // Through the shared pointer it can also be moved out, which a value captured by a lambda that
    // is not mutable would not allow.
    auto shared = std::make_shared<std::vector<ImportLineAction>>(std::move(actions));
    QPointer<CsvImportPanelViewModel> self(this);
    OverlayDialogHelper::ShowConfirmationDialogWithCheckbox(
        Text("ImportCsvPreDuplicateTitle"), Text("ImportCsvPreDuplicateMessage", {preDuplicates}),
        Text("ImportCsvPreDuplicateRemember"), Text("ImportCsvPreDuplicateYes"),
        Text("ImportCsvPreDuplicateNo"), [self, shared, preDuplicates](bool skip, bool remember) {
            // The panel may have been closed while the question was open.
            if (!self) return;
            if (remember) UserSettings::SetSkipPreDuplicateLines(skip);
            self->ContinueImportAfterPreDuplicates(std::move(*shared), skip, preDuplicates);
        });
}

// Applies the remaining filters in a fixed order: lines the user chose to skip, duplicates, then
// lines outside the year. A line removed by one is gone for the next, so it is counted under one
// reason. _pendingActions is replaced after all steps have succeeded, so an exception starts no
// run.
void CsvImportPanelViewModel::ContinueImportAfterPreDuplicates(std::vector<ImportLineAction> actions,
                                                               bool skip, int preDuplicates)
{
    try {
        if (skip && preDuplicates > 0) {
            actions = CsvImportEngine::FilterPreDuplicateLines(actions);
            _preDuplicateSkippedCount = preDuplicates;
            Set(_skippedCount, _skippedCount + preDuplicates, QStringLiteral("SkippedCount"));
        }
        if (_autoSkipDuplicates) {
            const auto before = actions.size();
            actions.erase(std::remove_if(actions.begin(), actions.end(),
                                         [](const ImportLineAction &a) { return a.IsDuplicate; }),
                          actions.end());
            // Going from 40 lines to 37 gives 3. This number appears in the detail text and is not
            // added to _skippedCount.
            _autoSkippedCount = static_cast<int>(before - actions.size());
        }
        Set(_yearSkippedCount, 0, QStringLiteral("YearSkippedCount"));
        _nonTransactionSkippedCount = 0;
        const auto [year, constrained] = _importDataAccess->GetYearConstraintInfo();
        if (constrained && year) {
            // A balance or total line has no date of its own: it is not a transaction, and
            // not one of another year either.
            const auto [outside, other] = CsvImportEngine::RemoveOutsideYear(actions, *year);
            // With 4 lines of another year and 1 total line, _yearSkippedCount becomes 4,
            // _nonTransactionSkippedCount 1, and _skippedCount grows by 5.
            _nonTransactionSkippedCount = other;
            if (outside > 0) Set(_yearSkippedCount, outside, QStringLiteral("YearSkippedCount"));
            if (outside + other > 0)
                Set(_skippedCount, _skippedCount + outside + other, QStringLiteral("SkippedCount"));
        }
        // The bank's side is filled in first, so DetectPotentialDuplicates receives the actions
        // with their accounts.
        for (ImportLineAction &a : actions)
            FillBankSide(a);
        _engine->DetectPotentialDuplicates(actions);
        // A line with several of these marks counts once. The sum replaces the number the preview
        // had shown.
        const int marked =
            static_cast<int>(std::count_if(actions.begin(), actions.end(), [](const ImportLineAction &a) {
                return a.IsDuplicate || a.IsPartiallyBooked || a.IsPotentialDuplicate;
            }));
        if (Set(_duplicateCount, marked, QStringLiteral("DuplicateCount")))
            Raise(QStringLiteral("HasDuplicates"));
    } catch (const std::exception &e) {
        SetStatus(Text("ImportCsvParseError", {ExceptionMessage(e)}));
        return;
    }
    // An empty list needs no special case: ProcessNextImportLine finds the index past the end and
    // finishes at once.
    _pendingActions = std::move(actions);
    _currentActionIndex = 0;
    SetFlag(_isImporting, true, QStringLiteral("IsImporting"));
    Raise({QStringLiteral("TotalImportLines"), QStringLiteral("CurrentImportLine")});
    ProcessNextImportLine();
}

// Puts the chosen account on the side the money's direction gives: for an outflow the bank is the
// source, otherwise the target. An action with both accounts set is left alone. If just one is
// set, the bank's side is written even where a value already stands.
void CsvImportPanelViewModel::FillBankSide(ImportLineAction &action) const
{
    if (action.SourceAccountId && action.TargetAccountId) return;
    // An unreadable line that does not tell the side leaves both to the user.
    const std::optional<bool> outflow = action.Line.IsOutflow();
    if (!outflow) return;
    const int bank = _selectedBankAccount ? _selectedBankAccount->AccountId : 0;
    if (*outflow)
        action.SourceAccountId = bank;
    else
        action.TargetAccountId = bank;
}

// Offers one line and returns. There is no loop here: the next line follows when the host calls
// AdvanceImport.
void CsvImportPanelViewModel::ProcessNextImportLine()
{
    if (!_pendingActions || _currentActionIndex >= static_cast<int>(_pendingActions->size())) {
        FinishImport();
        return;
    }
    // Done before the line is read, so a rule made for the previous line already shapes this
    // proposal. The flag is cleared first, so one change leads to one rebuild.
    if (_rulesChangedDuringImport) {
        _rulesChangedDuringImport = false;
        RebuildRemainingActions();
    }
    SetStatus(Text("ImportCsvProgress", {_currentActionIndex + 1, static_cast<int>(_pendingActions->size()),
                                         _importedCount, _skippedCount}));
    Raise(QStringLiteral("CurrentImportLine"));
    // A copy, because a directly connected slot may answer at once, and AdvanceImport after the
    // last line resets _pendingActions while the signal is still being delivered.
    const ImportLineAction action = (*_pendingActions)[static_cast<std::size_t>(_currentActionIndex)];
    emit TransactionRequested(action);
}

// The host's answer for the line on offer, to be given once per TransactionRequested: each call
// counts a line and moves the index on.
void CsvImportPanelViewModel::AdvanceImport(bool wasImported)
{
    if (!_pendingActions) return; // no run (stopped, or the dialog finished meanwhile)
    if (wasImported) {
        Set(_importedCount, _importedCount + 1, QStringLiteral("ImportedCount"));
        // The set is created with the first imported line; until then ExecuteImport treats it as
        // nothing imported.
        if (!_importedLineNumbers) _importedLineNumbers.emplace();
        if (_currentActionIndex < static_cast<int>(_pendingActions->size()))
            _importedLineNumbers->insert(
                (*_pendingActions)[static_cast<std::size_t>(_currentActionIndex)].Line.LineNumber);
    } else {
        Set(_skippedCount, _skippedCount + 1, QStringLiteral("SkippedCount"));
    }
    // Moves on after the line number has been recorded, since the index still has to point at the
    // answered line there.
    ++_currentActionIndex;
    ProcessNextImportLine();
}

void CsvImportPanelViewModel::StopImport()
{
    // The line on offer counts as skipped too: stopping at index 3 of 10 adds 7.
    if (_pendingActions)
        Set(_skippedCount, _skippedCount + static_cast<int>(_pendingActions->size()) - _currentActionIndex,
            QStringLiteral("SkippedCount"));
    FinishImport();
}

// Makes new proposals for the lines still open, from the stored rules and templates as they are
// now. Lines before the current index have been answered and are not touched.
void CsvImportPanelViewModel::RebuildRemainingActions()
{
    if (!_pendingActions || !_importDataAccess || !_engine) return;
    const int profileId = BuildProfileFromCurrentSettings().ProfileId;
    const ImportRuleMatcher matcher(profileId > 0 ? _importDataAccess->GetRulesForProfile(profileId)
                                                  : std::vector<ImportRule>());
    const std::vector<ImportTemplateData> templates = _importDataAccess->GetAllTemplates();
    const int bank = _selectedBankAccount ? _selectedBankAccount->AccountId : 0;
    for (std::size_t i = static_cast<std::size_t>(_currentActionIndex); i < _pendingActions->size(); ++i) {
        const ImportedLine line = (*_pendingActions)[i].Line;
        // The rule is matched against the amount without its sign, so -25.00 and 25.00 are
        // compared alike.
        ImportLineAction rebuilt = CsvImportEngine::BuildImportAction(
            line, matcher.Match(line.Text, line.Amount.Abs()), bank, templates);
        // As at the start of the run, the bank's side is added after the rule has made its
        // proposal.
        FillBankSide(rebuilt);
        (*_pendingActions)[i] = std::move(rebuilt);
    }
}

void CsvImportPanelViewModel::FinishImport()
{
    SetFlag(_isImporting, false, QStringLiteral("IsImporting"));
    // From here on a late AdvanceImport returns without counting anything.
    _pendingActions.reset();
    _currentActionIndex = 0;
    _rulesChangedDuringImport = false;
    Raise({QStringLiteral("TotalImportLines"), QStringLiteral("CurrentImportLine")});
    // A single skipped or failed line is enough for the partial message with all three counts.
    if (_skippedCount != 0 || _failedCount != 0)
        SetStatus(Text("ImportCsvPartialSuccess", {_importedCount, _skippedCount, _failedCount}));
    else
        SetStatus(Text("ImportCsvSuccess", {_importedCount}));
    QStringList detail;
    if (_autoSkippedCount > 0) detail.append(Text("ImportCsvDuplicatesSkipped", {_autoSkippedCount}));
    if (_preDuplicateSkippedCount > 0)
        detail.append(Text("ImportCsvPreDuplicateSkipped", {_preDuplicateSkippedCount}));
    // The year is read again because the run keeps just the count. If none is set, an invalid
    // QVariant goes into the text.
    if (_yearSkippedCount > 0 && _importDataAccess) {
        const auto info = _importDataAccess->GetYearConstraintInfo();
        detail.append(Text("ImportCsvYearSkipped",
                           {_yearSkippedCount, info.first ? QVariant(*info.first) : QVariant()}));
    }
    if (_nonTransactionSkippedCount > 0)
        detail.append(Text("ImportCsvNonTransactionSkipped", {_nonTransactionSkippedCount}));
    SetStatusDetail(detail.join(QStringLiteral("  |  ")));
    SetFlag(_showCloseButton, true, QStringLiteral("ShowCloseButton"));
    // Skipped lines can be offered again, so the import button returns. A new run leaves out those
    // already imported through _importedLineNumbers.
    const bool again = _skippedCount >= 1;
    SetFlag(_showImportButton, again, QStringLiteral("ShowImportButton"));
    SetFlag(_canImport, again, QStringLiteral("CanImport"));
    // Settings are kept automatically once they have led to at least one imported line, unless a
    // profile was already saved in this session.
    if (_importedCount > 0) {
        emit ImportCompleted(_importedCount);
        if (!_profileSavedDuringSession && _selectedBankAccount) AutoSaveProfile();
    }
}

// Saves without asking. A blank name is filled first, because BuildProfileFromCurrentSettings
// takes the name from _profileName.
void CsvImportPanelViewModel::AutoSaveProfile()
{
    if (!_importDataAccess || !_selectedBankAccount) return;
    if (_profileName.trimmed().isEmpty())
        SetProfileName(_selectedBankAccount->AccountPath.isNull() ? _selectedBankAccount->DisplayName
                                                                  : _selectedBankAccount->AccountPath);
    ImportProfile profile = BuildProfileFromCurrentSettings();
    // Another account's profile of the same name keeps its name and rules.
    ImportProfileOps::TakeFreeName(profile, _profiles);
    // TakeFreeName may have changed the name; the dialog has to show the one that is stored.
    if (profile.ProfileName != _profileName) SetProfileName(profile.ProfileName);
    const int id = _importDataAccess->SaveProfile(profile);
    // Selecting the stored profile must not apply it to the dialog again: its settings were just
    // taken from there. TakeProfile uses the same flag.
    _suppressProfileApply = true;
    LoadProfiles();
    for (const ImportProfile &p : _profiles)
        if (p.ProfileId == id) SetSelectedProfile(p);
    _suppressProfileApply = false;
    _profileSavedDuringSession = true;
    UpdateShowProfileSelector();
}

// Returns the rule's id, or 0 when nothing could be stored. A rule belongs to a profile, so one is
// saved first if the account has none in use.
int CsvImportPanelViewModel::CreateOrUpdateImportRule(int existingRuleId, int templateId,
                                                      const QString &textPattern1,
                                                      const QString &textPattern2,
                                                      const QString &textPattern3,
                                                      std::optional<double> matchAmount,
                                                      std::optional<double> amountTolerancePercent)
{
    if (!_importDataAccess) return 0;
    if (OwnedProfileId() <= 0) AutoSaveProfile();
    // Asked again because AutoSaveProfile returns without saving when no account is selected.
    if (OwnedProfileId() <= 0) return 0;
    // Null patterns are passed on as empty strings, so the data access gets a non-null string for
    // both.
    const QString p2 = textPattern2.isNull() ? QStringLiteral("") : textPattern2;
    const QString p3 = textPattern3.isNull() ? QStringLiteral("") : textPattern3;
    int result;
    // Ids from 1 up name a stored rule, which is updated in place and keeps its id; anything lower
    // creates a new one.
    if (existingRuleId >= 1) {
        _importDataAccess->UpdateRule(existingRuleId, textPattern1, p2, p3, templateId, 0, matchAmount,
                                      amountTolerancePercent, QString(), true);
        result = existingRuleId;
    } else {
        result = _importDataAccess->CreateRule(OwnedProfileId(), textPattern1, p2, p3, templateId, 0,
                                               matchAmount, amountTolerancePercent, QString());
    }
    // The lines still open are proposed again before the next one is offered. The line on offer
    // has already been sent out and keeps its proposal.
    _rulesChangedDuringImport = true;
    return result;
}

void CsvImportPanelViewModel::UpdateRuleMatchAmount(int ruleId, double newAmount)
{
    if (_importDataAccess) _importDataAccess->UpdateRuleMatchAmount(ruleId, newAmount);
    // The amount takes part in matching, so the open lines may now match differently.
    _rulesChangedDuringImport = true;
}

void CsvImportPanelViewModel::UpdateRuleAutoUpdateFlag(int ruleId, const QString &flag)
{
    if (_importDataAccess) _importDataAccess->UpdateRuleAutoUpdateFlag(ruleId, flag);
    // Makes RebuildRemainingActions read the rules again, so the proposals still open are built
    // from the stored flag.
    _rulesChangedDuringImport = true;
}

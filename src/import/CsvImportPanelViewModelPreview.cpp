/*
 * Turns the chosen statement and the current settings into what the dialog shows before an import:
 * raw rows, mapped rows, column boxes, counts and whether importing is allowed. A full refresh
 * runs from UpdateLivePreview through UpdateLivePreviewCore to FinishLivePreview, which for larger
 * files runs later from the event loop. A change in a column box takes a shorter way through
 * UpdateMappedPreview and maps the rows already held in _lastParsed. _insideUpdateLivePreview
 * stays set from the start of a refresh to its end, so refreshes do not overlap. The counts come
 * last, and CanImport depends on them.
 */
#include <QLocale>
#include <QTimer>

#include <algorithm>

#include "core/General.h"
#include "core/PlatformExceptions.h"
#include "import/CsvImportPanelViewModel.h"
#include "import/CsvPreviewTableModel.h"
#include "services/CsvColumnAnalysis.h"
#include "services/CsvFileReader.h"
#include "services/CsvImportStatus.h"
#include "services/ImportProfileOps.h"
#include "services/SqliteImportDataAccess.h"

// The CSV import dialog's live preview: the statement read with the current settings, the
// column boxes, the mapped rows and the status lines.

// ---- Live preview ----

void CsvImportPanelViewModel::UpdateCanPreview()
{
    // CanPreview asks for a file and an account, but the refresh below runs whatever the flag
    // says: a statement can be shown before an account is chosen.
    SetFlag(_canPreview, IsExistingFile(_filePath) && _selectedBankAccount.has_value(),
            QStringLiteral("CanPreview"));
    UpdateLivePreview();
}

void CsvImportPanelViewModel::UpdateLivePreview()
{
    // A call during a refresh, including the wait for deferred counts, is dropped and not queued.
    // _suppressLivePreview lets a caller such as ApplyProfile change several settings and refresh
    // once at the end.
    if (_suppressLivePreview || _insideUpdateLivePreview) return;
    _insideUpdateLivePreview = true;
    UpdateLivePreviewCore();
}

// Everything is emptied before the file is looked at, so a missing file or one that cannot be
// decoded leaves no rows of the previous statement behind and importing switched off.
void CsvImportPanelViewModel::UpdateLivePreviewCore()
{
    // Clears _insideUpdateLivePreview on every way out, also after the deferred part.
    _previewRows.clear();
    _previewRawRows.clear();
    _previewColumnTitles.clear();
    _hasPreviewSource = false;
    _previewModel->Clear();
    Raise({QStringLiteral("PreviewRows"), QStringLiteral("PreviewRawRows"), QStringLiteral("PreviewSource")});
    SetFlag(_hasLivePreview, false, QStringLiteral("HasLivePreview"));
    SetFlag(_canImport, false, QStringLiteral("CanImport"));
    if (Set(_duplicateCount, 0, QStringLiteral("DuplicateCount"))) Raise(QStringLiteral("HasDuplicates"));
    SetStatusDetail(QStringLiteral(""));
    _validRowCount = 0;
    // While this is empty, UpdateMappedPreview returns at once, so a column change cannot map rows
    // of the previous file.
    _lastParsed.reset();
    _voucherSourceCol.reset();
    if (!IsExistingFile(_filePath)) {
        _insideUpdateLivePreview = false;
        return;
    }
    try {
        // The settings travel as a profile because decoding, parsing and mapping all take their
        // parameters from one. ExecuteImport builds its profile the same way, so both read the
        // file alike.
        const ImportProfile profile = BuildProfileFromCurrentSettings();
        // The decoded text goes once it is split: the lines share nothing with it.
        const QStringList lines = CsvParser::SplitLines(
            CsvFileReader::Decode(StatementBytes(), ImportProfileOps::GetEncoding(profile)));
        QStringList header;
        // Blank lines are left out of the header text: with _skipLines at 3 and an empty second
        // line, it holds the first and the third. The second condition covers a file shorter than
        // _skipLines.
        for (int i = 0; i < _skipLines && i < lines.size(); ++i)
            if (!lines.at(i).trimmed().isEmpty()) header.append(lines.at(i));
        Set(_headerText, header.join(QLatin1Char('\n')), QStringLiteral("HeaderText"));
        _lastParsed = CsvParser::ParseLines(lines, ImportProfileOps::ToCsvParseConfig(profile));
        // Refers into _lastParsed, so it is valid until that is reset or assigned again.
        const CsvParseResult &parsed = *_lastParsed;
        if (parsed.Rows.empty()) {
            // Skipped lines alone still switch the live preview on, without rows. CanImport stays
            // false from the reset above.
            SetFlag(_hasLivePreview, !header.isEmpty(), QStringLiteral("HasLivePreview"));
            // Replaces what detection said: nothing in this file matched or can be imported.
            const bool blank = std::all_of(lines.begin(), lines.end(),
                                           [](const QString &l) { return l.trimmed().isEmpty(); });
            SetStatus(Text(blank ? "ImportCsvFileEmpty" : "ImportCsvNoTransactionLines"));
            _insideUpdateLivePreview = false;
            return;
        }
        // Must come before the rows and titles are built: it sets _voucherSourceCol, which decides
        // whether they get a voucher column.
        BuildColumnMappingItems(parsed);
        // Limits what is displayed. The counts in UpdateStatusMessages are taken from the whole
        // parse result.
        const std::size_t shown = std::min<std::size_t>(parsed.Rows.size(), MaxPreviewRows);
        for (std::size_t r = 0; r < shown; ++r) {
            const CsvRow &row = parsed.Rows[r];
            QStringList fields;
            for (const QString &f : row.Fields)
                fields.append(CsvImportEngine::NormalizeWhitespace(CsvParser::TrimField(f)));
            CsvPreviewRow preview(fields);
            // A voucher found inside another column is kept beside the fields, not among them, so
            // that field positions still match the file's columns. Rows without one get no entry.
            if (_voucherSourceCol) {
                const QString voucher = CsvColumnAnalysis::RowVoucher(fields, *_voucherSourceCol);
                if (!voucher.isEmpty()) preview.VirtualFields.insert(QStringLiteral("voucher"), voucher);
            }
            _previewRawRows.push_back(std::move(preview));
        }
        const int columns = std::min(parsed.ColumnCount, MaxPreviewColumns);
        for (int i = 0; i < columns; ++i)
            _previewColumnTitles.append(CsvColumnAnalysis::Caption(parsed, i));
        // The voucher title follows the file's own: with 5 columns shown it is the sixth.
        if (_voucherSourceCol) _previewColumnTitles.append(Text("ImportCsvVoucherPreviewColumn"));
        _previewModel->Reset(_previewColumnTitles, _previewRawRows, _voucherSourceCol.has_value());
        _hasPreviewSource = true;
        Raise({QStringLiteral("PreviewRawRows"), QStringLiteral("PreviewSource")});
        for (std::size_t r = 0; r < shown; ++r)
            _previewRows.push_back(MappedPreviewRow(parsed.Rows[r], profile));
        Raise(QStringLiteral("PreviewRows"));
        SetFlag(_hasLivePreview, true, QStringLiteral("HasLivePreview"));
        // _validRowCount is still 0 here, so CanImport stays false. UpdateStatusMessages calls
        // this again once the lines are counted.
        UpdateCanImport();
        // 100 rows are counted at once, 101 are left to the timer. Until it fires,
        // _insideUpdateLivePreview stays set, and FinishLivePreview clears it. The lambda holds
        // its own copy of the profile, and with this as context object the timer does not call
        // into a destroyed view model.
        if (parsed.Rows.size() > 100) {
            SetStatus(Text("ImportCsvAnalyzing", {static_cast<qlonglong>(parsed.Rows.size())}));
            // Let the status be drawn before the counts over the whole file run.
            QTimer::singleShot(1, this, [this, profile] { FinishLivePreview(profile); });
            return;
        }
        FinishLivePreview(profile);
    } catch (const std::exception &e) {
        SetStatus(Text("ImportCsvParseError", {ExceptionMessage(e)}));
        SetStatusDetail(QStringLiteral(""));
        _insideUpdateLivePreview = false;
    }
}

// Needs its own try block: when the timer calls it, the one in UpdateLivePreviewCore has long been
// left. The guard is cleared after success and failure alike, or later refreshes would be refused.
void CsvImportPanelViewModel::FinishLivePreview(const ImportProfile &profile)
{
    try {
        if (_lastParsed) UpdateStatusMessages(*_lastParsed, profile);
    } catch (const std::exception &e) {
        SetStatus(Text("ImportCsvParseError", {ExceptionMessage(e)}));
        SetStatusDetail(QStringLiteral(""));
    }
    _insideUpdateLivePreview = false;
}

// Runs the engine's extraction on one row. A row that cannot be read still yields an entry, so
// mapped and raw rows keep the same positions.
ImportPreviewRow CsvImportPanelViewModel::MappedPreviewRow(const CsvRow &row,
                                                           const ImportProfile &profile) const
{
    ImportPreviewRow preview;
    const LineExtractionResult r = CsvImportEngine::ExtractLine(row, profile);
    if (r.Success && r.Line) {
        preview.LineNumber = r.Line->LineNumber;
        // An extracted line can still lack a valid date; the question mark shows this in place of
        // an empty cell.
        preview.DateStr = r.Line->Date.isValid()
                              ? QLocale().toString(r.Line->Date, General::GetLocalizedShortDateFormat())
                              : QStringLiteral("?");
        preview.AmountStr = General::FormatMoney(r.Line->Amount);
        preview.Text = r.Line->Text;
        preview.VoucherStr = r.Line->VoucherID.isNull() ? QStringLiteral("") : r.Line->VoucherID;
    } else {
        // Without an extracted line the number comes from the row itself, and the shortened raw
        // text lets the user find it in the file. Action holds the reason.
        preview.LineNumber = row.LineNumber;
        preview.DateStr = QStringLiteral("?");
        preview.AmountStr = QStringLiteral("?");
        preview.Text = CsvColumnAnalysis::Cut(row.RawLine, 80);
        preview.Action = CsvImportStatus::ProblemText(r.Problem, r.ProblemCells);
    }
    return preview;
}

// Here _columns decides what the boxes show; SyncColumnMappingsFromComboBoxes goes the other way.
// The lists are rebuilt from nothing on each refresh, since another separator can change the
// number of columns.
void CsvImportPanelViewModel::BuildColumnMappingItems(const CsvParseResult &parsed)
{
    _syncingColumnMappings = true;
    const std::vector<CsvColumnInfo> columns =
        CsvColumnAnalysis::Analyze(parsed, _decimalMark.isEmpty() ? QLatin1Char(',') : _decimalMark.at(0));
    // Every box offers every column: what detection or a profile chose is always on display
    // and can be corrected, also a sparse credit column or amounts a sample cannot read.
    for (QList<ColumnMappingItem> &list : _columnItems) {
        // The empty entry has to be first: find below returns the front of the list when a role
        // has no column.
        list = {ColumnMappingItem::None()};
        for (const CsvColumnInfo &column : columns)
            list.append(ColumnMappingItem{column.DisplayName(), CsvColumnRole::Ignore, column.ColumnIndex});
    }
    _voucherSourceCol = CsvColumnAnalysis::DetectVoucherSourceColumn(parsed);
    std::optional<ColumnMappingItem> virtualItem;
    if (_voucherSourceCol) {
        virtualItem = ColumnMappingItem{
            Text("ImportCsvVirtualVoucher", {CsvColumnAnalysis::VoucherExample(parsed, *_voucherSourceCol)}),
            CsvColumnRole::Ignore, -1};
        Items(CsvColumnRole::VoucherID).append(*virtualItem);
    }
    // A column beyond the file's (a profile of a wider statement) gets an entry of its own, so
    // that the box never shows "(None)" while the import uses a column.
    auto find = [&parsed](QList<ColumnMappingItem> &list, const std::optional<int> &index) {
        if (!index) return list.front();
        for (const ColumnMappingItem &i : list)
            if (i.ColumnIndex == index) return i;
        list.append(
            ColumnMappingItem{CsvColumnAnalysis::Caption(parsed, *index), CsvColumnRole::Ignore, index});
        return list.back();
    };
    // ColumnRoles, _columnItems and _selectedColumns share one order, so s means the same role in
    // all three.
    for (std::size_t s = 0; s < 6; ++s) {
        const CsvColumnRole role = ColumnRoles[s];
        const std::optional<int> used = ColumnInUse(role);
        // With no voucher column in use, a detected voucher is selected in place of "(None)". A
        // real column that is set takes precedence over it.
        _selectedColumns[s] = role == CsvColumnRole::VoucherID && !used && virtualItem
                                  ? *virtualItem
                                  : find(_columnItems[s], used);
    }
    // A signed amount column needs no debit column; a debit column in use stays on display.
    const bool debitNeeded =
        !CsvColumnAnalysis::HasBothSigns(columns, _columns.ColAmount) || _columns.ColNegativeAmount;
    SetFlag(_isDebitColumnEnabled, debitNeeded, QStringLiteral("IsDebitColumnEnabled"));
    Set(_debitColumnTooltip, debitNeeded ? QString() : Text("ImportCsvDebitDisabled"),
        QStringLiteral("DebitColumnTooltip"));
    // Raised while _syncingColumnMappings is still set, so a box that reports its new selection
    // back does not overwrite _columns.
    Raise({QStringLiteral("ColumnItems"), QStringLiteral("SelectedColumn")});
    _syncingColumnMappings = false;
}

// Takes the user's choices into _columns and maps the parsed rows again, without reading the file
// a second time.
void CsvImportPanelViewModel::SyncColumnMappingsFromComboBoxes()
{
    if (_syncingColumnMappings || _insideUpdateLivePreview) return;
    auto index = [this](CsvColumnRole role) -> std::optional<int> {
        const std::optional<ColumnMappingItem> &s = Selection(role);
        return s ? s->ColumnIndex : std::nullopt;
    };
    _columns.ColDate = index(CsvColumnRole::Date);
    _columns.ColAmount = index(CsvColumnRole::Amount);
    _columns.ColNegativeAmount = index(CsvColumnRole::NegativeAmount);
    _columns.ColText = index(CsvColumnRole::Text);
    _columns.ColRecipient = index(CsvColumnRole::Recipient);
    const std::optional<ColumnMappingItem> &voucher = Selection(CsvColumnRole::VoucherID);
    // The virtual entry is not a column of the file, so it is stored as no voucher column.
    // BuildColumnMappingItems then selects it again on the next refresh.
    _columns.ColVoucherID = voucher && !voucher->IsVirtual() ? voucher->ColumnIndex : std::nullopt;
    UpdateMappedPreview();
}

// Raw rows, titles and column boxes stay as they are; just the mapped rows and what follows from
// them are renewed. The profile is built afresh to pick up the changed columns.
void CsvImportPanelViewModel::UpdateMappedPreview()
{
    if (!_lastParsed || !_engine) return;
    _previewRows.clear();
    const ImportProfile profile = BuildProfileFromCurrentSettings();
    const std::size_t shown = std::min<std::size_t>(_lastParsed->Rows.size(), MaxPreviewRows);
    for (std::size_t r = 0; r < shown; ++r)
        _previewRows.push_back(MappedPreviewRow(_lastParsed->Rows[r], profile));
    Raise(QStringLiteral("PreviewRows"));
    // Still uses the count of the previous mapping. UpdateStatusMessages recounts and calls it
    // again, and that result stands.
    UpdateCanImport();
    UpdateStatusMessages(*_lastParsed, profile);
}

// Date, amount and text are required; debit, recipient and voucher columns may be missing. The
// result depends on _hasLivePreview and _validRowCount, so it has to be called after either
// changes.
void CsvImportPanelViewModel::UpdateCanImport()
{
    // Nothing to import until the counts say that a line can be read.
    SetFlag(_canImport,
            _selectedBankAccount && IsExistingFile(_filePath) && _columns.ColDate && _columns.ColAmount &&
                _columns.ColText && _hasLivePreview && _validRowCount > 0,
            QStringLiteral("CanImport"));
}

void CsvImportPanelViewModel::UpdateStatusMessages(const CsvParseResult &parsed, const ImportProfile &profile)
{
    const CsvPreviewCounts counts = CsvImportStatus::Count(_engine.get(), _importDataAccess.get(), parsed,
                                                           profile, _selectedBankAccount.has_value());
    if (Set(_duplicateCount, counts.Duplicates, QStringLiteral("DuplicateCount")))
        Raise(QStringLiteral("HasDuplicates"));
    // Has to be stored before UpdateCanImport, which reads it.
    _validRowCount = counts.Parseable;
    UpdateCanImport();
    // Import stays disabled for a reason the user can read.
    QString message = CsvImportStatus::Message(counts);
    // One hint at most is added, and unreadable lines come first: 12 rows with none readable give
    // the hint about valid rows even without an account, while 12 rows with 10 readable and no
    // account ask for the account.
    if (counts.Rows > 0 && counts.Parseable == 0)
        message += u' ' + Text("ImportCsvNoValidRows");
    else if (!_selectedBankAccount)
        message += u' ' + Text("ImportCsvSelectBankAccount");
    SetStatus(message);
    // The proposed profile name is passed on while no account is chosen; with an account, a null
    // string takes its place.
    SetStatusDetail(CsvImportStatus::Detail(counts, _detectedIban,
                                            _selectedBankAccount ? QString() : _proposedProfileName,
                                            _dateFormatAmbiguous));
}

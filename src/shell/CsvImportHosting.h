#pragma once

#include <QPointer>

#include "import/CsvImportPanelViewModel.h"
#include "mvvm/Command.h"
#include "mvvm/ViewModelBase.h"
#include "transactions/TransactionPanelViewModel.h"

class MainWindowViewModel;

// The main view model's side of the CSV import: it opens the import dialog and, during a run,
// shows each proposed line in the transaction dialog (a fresh model per line, in import mode,
// the bank side locked where the line tells it) and reports the user's answer back: entered, skipped, or the
// run stopped. The shell keeps no import state of its own: the line counter and the remaining lines belong to
// the import dialog's view model.
//
// Closing the import dialog during a run stops the run first and drops the line on display
// unsaved, so nothing is booked after the user closed the dialog. The question whether a rule's
// amount should follow a tolerance match always ends: a replaced message answers "no" (the line
// is still saved), a message dropped without an answer (the window closing) leaves the line
// unsaved and the dialog usable. Part of MainWindowViewModel; its command and views are
// registered in ShellParts.cpp.
class CsvImportHosting : public ViewModelBase
{
    Q_OBJECT

public:
    explicit CsvImportHosting(MainWindowViewModel *main);

    CsvImportPanelViewModel *GetCsvImportPanelViewModel() const { return _import; }
    // The frame's Cancel (Escape and its close button): the import dialog's own Cancel.
    Command *CsvImportPanelCancelCommand() const { return _cancel; }

    void OpenCsvImportDialog();
    void OnCsvImportPanelCancelled();
    void OnCsvImportCompleted(int importedCount);
    void OnCsvImportTransactionRequested(const ImportLineAction &action);

    // The transaction dialog of the line on display: it sits on the main view model's one
    // transaction frame (MainWindowViewModel::PlaceTransactionPanel) until it is answered.
    TransactionPanelViewModel *GetImportTransactionPanelViewModel() const { return _transaction; }
    void OnImportTransactionCompleted(bool success);
    void OnImportTransactionSkipped();
    void OnImportCancelled();
    void CloseImportTransactionPanel();

private:
    TransactionPanelViewModel::PreImportSaveFn ToleranceCallback(const ImportRule &rule, double csvAmount);

    MainWindowViewModel *_main;
    QPointer<CsvImportPanelViewModel> _import;
    QPointer<TransactionPanelViewModel> _transaction;
    Command *_cancel = nullptr;
};

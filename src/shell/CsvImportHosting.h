#pragma once

#include <QPointer>

#include "import/CsvImportPanelViewModel.h"
#include "mvvm/Command.h"
#include "mvvm/ViewModelBase.h"

class MainWindowViewModel;

// The main view model's side of the CSV import: it opens the import dialog and, during a run,
// shows each proposed line in the transaction dialog and reports the user's answer back
// (entered, skipped, or the run stopped). The shell keeps no import state of its own: the line
// counter and the remaining lines belong to the import dialog's view model.
//
// Closing the import dialog during a run stops the run first and drops the line on display
// unsaved, so nothing is booked after the user closed the dialog. Part of MainWindowViewModel;
// it registers ImportCsvCommand there.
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

private:
    MainWindowViewModel *_main;
    QPointer<CsvImportPanelViewModel> _import;
    Command *_cancel = nullptr;
};

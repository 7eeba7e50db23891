#include "shell/CsvImportHosting.h"

#include <exception>

#include "core/General.h"
#include "core/LocalizedException.h"
#include "core/MessageBus.h"
#include "shell/MainWindowViewModel.h"

namespace {

QString Res(const char *key)
{
    return General::GetResource(QString::fromLatin1(key));
}

} // namespace

CsvImportHosting::CsvImportHosting(MainWindowViewModel *main) : ViewModelBase(main), _main(main)
{
    _cancel = Command::Create(this, [this] {
        if (_import)
            _import->CancelCommand()->Execute();
        else
            OnCsvImportPanelCancelled();
    });
    main->SetCommandHandler(QStringLiteral("ImportCsvCommand"),
                            [this](const QVariant &) { OpenCsvImportDialog(); });
    // The dialog works on the open file's data-access object: it may not outlive the file.
    MessageBus::Current().Listen<DatabaseClosingEvent>(this, [this] {
        if (_import) OnCsvImportPanelCancelled();
    });
}

void CsvImportHosting::OpenCsvImportDialog()
{
    if (!_main->DbInterface()) return;
    _main->PrepareForModalFocus();
    _main->SetDialogTitle(QStringLiteral("CsvImportDialogTitle"), Res("ImportCsvDialogTitle"));
    CsvImportPanelViewModel *vm = nullptr;
    try {
        vm = new CsvImportPanelViewModel(_main->DbInterface(), this);
    } catch (const LocalizedException &e) {
        _main->ShowErrorMessage(e.Message(), Res("ImportCsvDialogTitle"));
        return;
    } catch (const std::exception &e) {
        _main->ShowErrorMessage(QString::fromUtf8(e.what()), Res("ImportCsvDialogTitle"));
        return;
    }
    if (_import) OnCsvImportPanelCancelled();
    _import = vm;
    vm->SetStorageProvider(_main->GetStorageProvider());
    connect(vm, &CsvImportPanelViewModel::Cancelled, this, [this] { OnCsvImportPanelCancelled(); });
    connect(vm, &CsvImportPanelViewModel::ImportCompleted, this, [this](int n) { OnCsvImportCompleted(n); });
    connect(vm, &CsvImportPanelViewModel::TransactionRequested, this,
            [this](const ImportLineAction &action) { OnCsvImportTransactionRequested(action); });
    Raise(QStringLiteral("CsvImportPanelViewModel"));
    _main->SetOverlayVisible(QStringLiteral("IsCsvImportPanelVisible"), true);
}

void CsvImportHosting::OnCsvImportPanelCancelled()
{
    if (_import && _import->IsImporting()) _import->StopImport();
    _main->SetOverlayVisible(QStringLiteral("IsCsvImportPanelVisible"), false);
    if (CsvImportPanelViewModel *vm = _import) {
        vm->disconnect(this);
        _import = nullptr;
        Raise(QStringLiteral("CsvImportPanelViewModel"));
        // It may be ending inside its own signal.
        vm->deleteLater();
    }
}

void CsvImportHosting::OnCsvImportCompleted(int)
{
}

void CsvImportHosting::OnCsvImportTransactionRequested(const ImportLineAction &)
{
}

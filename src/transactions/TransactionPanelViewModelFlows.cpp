// The transaction dialog's static entry points: the model of an existing transaction, and the
// delete flow (ask, then delete).
#include <QSet>

#include <exception>
#include <memory>
#include <optional>

#include "core/CompositeFormatter.h"
#include "core/General.h"
#include "core/LocalizedException.h"
#include "core/OverlayDialogHelper.h"
#include "database/DataTable.h"
#include "database/SQLiteDatabaseInterface.h"
#include "transactions/TransactionPanelViewModel.h"

namespace {

// The transactions whose delete question is open.
QSet<int> s_deletePending;

} // namespace

TransactionPanelViewModel *TransactionPanelViewModel::ShowEdit(SQLiteDatabaseInterface *dbInterface,
                                                               int journalEntryId, bool isReadOnly,
                                                               QObject *parent)
{
    auto *viewModel = new TransactionPanelViewModel(dbInterface, true, journalEntryId, parent);
    viewModel->SetIsReadOnly(isReadOnly);
    return viewModel;
}

void TransactionPanelViewModel::ShowDeleteAsync(SQLiteDatabaseInterface *dbInterface, int journalEntryId,
                                                std::function<void()> done)
{
    auto finish = [done] {
        if (done) done();
    };
    // One question per transaction at a time: a second request (a double click) is dropped.
    if (!dbInterface || s_deletePending.contains(journalEntryId)) return finish();
    QString message = General::GetResource(QStringLiteral("DeleteTransactionConfirmMessage"));
    try {
        if (const std::optional<DataRow> row = dbInterface->GetTransaction(journalEntryId)) {
            const QString text =
                row->IsNull(QStringLiteral("Text")) ? QString() : row->GetText(QStringLiteral("Text"));
            // Quoted as the language quotes, as the account and template deletes do.
            if (!text.trimmed().isEmpty())
                message = CompositeFormatter::Format(
                    General::GetResource(QStringLiteral("DeleteTransactionConfirmMessageWithText")), {text});
        }
    } catch (...) {
        LocalizedException::ShowError(std::current_exception(), nullptr, QStringLiteral("ErrorDialogTitle"),
                                      finish);
        return;
    }
    s_deletePending.insert(journalEntryId);
    auto answered = std::make_shared<bool>(false);
    OverlayDialogHelper::ShowConfirmationDialog(
        General::GetResource(QStringLiteral("DeleteTransactionConfirmTitle")), message,
        [dbInterface, journalEntryId, finish, answered](bool yes) {
            // The answer counts once, even if the panel reports it twice.
            if (*answered) return;
            *answered = true;
            s_deletePending.remove(journalEntryId);
            if (!yes) return finish();
            try {
                dbInterface->DeleteTransaction(journalEntryId);
            } catch (...) {
                LocalizedException::ShowError(std::current_exception(), nullptr,
                                              QStringLiteral("ErrorDialogTitle"), finish);
                return;
            }
            finish();
        });
}

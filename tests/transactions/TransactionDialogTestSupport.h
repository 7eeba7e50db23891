/*
 * Supplies the transaction dialog tests with a host that records instead of opening windows, and
 * with a fixture that sets up language, accounts and the remembered date before a test runs. A
 * test makes its view model with New, works on it, and reads the result back through the small
 * helpers, which turn list entries and selected accounts into plain names and ids. The view model
 * works on the fixture's database, so rows a test writes there are the ones the dialog sees.
 */
#pragma once

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "accounts/AccountsTestSupport.h"
#include "core/General.h"
#include "core/LocalizedException.h"
#include "core/OverlayDialogHelper.h"
#include "core/StringTables.h"
#include "database/TransactionTable.h"
#include "services/SavedTemplateData.h"
#include "support/RecordingDialogHost.h"
#include "transactions/TransactionPanelViewModel.h"

// Stands in for the main window: records the template dialogs, questions and errors of the
// transaction dialog, and keeps the questions' answers until the test gives them.
class FakeDialogHost : public RecordingDialogHost
{
public:
    // The request as the dialog filled it, together with the callback a test calls to act as the
    // template dialog that has saved.
    struct TemplateRequest : TemplateDialogRequest
    {
        std::function<void(const SavedTemplateData &)> Completion;
    };

    std::vector<TemplateRequest> TemplateRequests;

    void OpenTemplateDialogWithData(const TemplateDialogRequest &request,
                                    std::function<void(const SavedTemplateData &)> onSaved) override
    {
        // Copies the request, since the reference need not outlive this call. The braces fill the
        // base part first and then Completion.
        TemplateRequests.push_back({request, std::move(onSaved)});
    }
};

// The small chart of AccountsFileTest, an English session and a fresh remembered date.
class TransactionDialogTest : public AccountsFileTest
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // QLocale() reads the default set just above; in the other order the texts would be loaded
        // for the machine's own language.
        StringTables::LoadForCulture(QLocale());
        AccountsFileTest::SetUp();
        // The date is remembered outside any one dialog, so without this a test could start with
        // the date of an earlier one.
        TransactionPanelViewModel::ResetLastCreatedDate();
    }
    std::unique_ptr<TransactionPanelViewModel> New()
    {
        // Passes the database as a plain pointer: the fixture keeps it, and the dialog must be
        // gone before the fixture is.
        return std::make_unique<TransactionPanelViewModel>(_db.get(), false, -1);
    }
    int Stored() { return _db->GetTransactionRows().RowCount(); }
    static QString Res(const char *key) { return General::GetResource(QString::fromLatin1(key)); }
    static QStringList Names(const TransactionPanelViewModel &dialog)
    {
        QStringList names;
        for (const TemplateEntry &entry : dialog.Templates())
            names << entry->TemplateName;
        return names;
    }
    // The first entry of that name, or an empty one, which tests false, if the list has none.
    static TemplateEntry Find(const TransactionPanelViewModel &dialog, const QString &name)
    {
        for (const TemplateEntry &entry : dialog.Templates())
            if (entry->TemplateName == name) return entry;
        return {};
    }
    // The id of the chosen account, or -1 if none is chosen.
    static int Selected(const AccountSelectorViewModel *selector)
    {
        return selector->SelectedParentAccount() ? selector->SelectedParentAccount()->Id() : -1;
    }
};

#pragma once

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "accounts/AccountsTestSupport.h"
#include "core/General.h"
#include "core/IErrorDisplay.h"
#include "core/LocalizedException.h"
#include "core/OverlayDialogHelper.h"
#include "core/StringTables.h"
#include "database/TransactionTable.h"
#include "services/SavedTemplateData.h"
#include "support/NullDialogHost.h"
#include "transactions/TransactionPanelViewModel.h"

// Stands in for the main window: records the template dialogs and questions the transaction
// dialog asks for, and keeps their answers until the test gives them.
class FakeDialogHost : public NullDialogHost, public IErrorDisplay
{
public:
    struct TemplateRequest
    {
        std::optional<int> TemplateId; // none: a new template
        std::optional<int> SourceAccountId, TargetAccountId;
        QString Text;
        Money Amount;
        QString RawText, Pattern1, Pattern2, Pattern3;
        std::optional<double> MatchAmount;
        bool SourceLocked = false, TargetLocked = false;
        std::function<void(const SavedTemplateData &)> Completion;
    };

    FakeDialogHost()
    {
        OverlayDialogHelper::SetHost(this);
        LocalizedException::SetErrorDisplay(this);
    }
    ~FakeDialogHost() override
    {
        OverlayDialogHelper::SetHost(nullptr);
        LocalizedException::SetErrorDisplay(nullptr);
    }

    std::vector<TemplateRequest> TemplateRequests;
    QStringList Questions;
    std::vector<std::function<void(bool)>> Pending;
    QStringList Errors;

    void Answer(bool yes)
    {
        auto pending = std::move(Pending);
        for (auto &callback : pending)
            callback(yes);
    }

    void ShowErrorMessage(const QString &message, const QString &) override { Errors << message; }
    void ShowConfirmationMessage(const QString &, const QString &message,
                                 std::function<void(bool)> callback) override
    {
        Questions << message;
        Pending.push_back(std::move(callback));
    }
    void ShowConfirmationWithCheckbox(const QString &, const QString &, const QString &,
                                      std::function<void(bool, bool)> callback, const QString &,
                                      const QString &) override
    {
        callback(false, false);
    }
    void OpenNewTemplateDialogWithData(std::optional<int> source, std::optional<int> target,
                                       const QString &text, Money amount,
                                       std::function<void(const SavedTemplateData &)> callback,
                                       const QString &raw, const QString &p1, const QString &p2,
                                       const QString &p3, std::optional<double> matchAmount,
                                       std::optional<double>, bool sourceLocked, bool targetLocked) override
    {
        TemplateRequests.push_back({std::nullopt, source, target, text, amount, raw, p1, p2, p3, matchAmount,
                                    sourceLocked, targetLocked, std::move(callback)});
    }
    void OpenEditTemplateDialogWithData(int id, const QString &, std::optional<int> source,
                                        std::optional<int> target, const QString &text, Money amount,
                                        std::function<void(const SavedTemplateData &)> callback,
                                        const QString &raw, const QString &p1, const QString &p2,
                                        const QString &p3, std::optional<double> matchAmount,
                                        std::optional<double>, bool sourceLocked, bool targetLocked) override
    {
        TemplateRequests.push_back({id, source, target, text, amount, raw, p1, p2, p3, matchAmount,
                                    sourceLocked, targetLocked, std::move(callback)});
    }
    bool ShowErrorDialog(const QString &, const QString &message) override
    {
        Errors << message;
        return true;
    }
};

// The small chart of AccountsFileTest, an English session and a fresh remembered date.
class TransactionDialogTest : public AccountsFileTest
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        StringTables::LoadForCulture(QLocale());
        AccountsFileTest::SetUp();
        TransactionPanelViewModel::ResetLastCreatedDate();
    }
    std::unique_ptr<TransactionPanelViewModel> New()
    {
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
    static TemplateEntry Find(const TransactionPanelViewModel &dialog, const QString &name)
    {
        for (const TemplateEntry &entry : dialog.Templates())
            if (entry->TemplateName == name) return entry;
        return {};
    }
    static int Selected(const AccountSelectorViewModel *selector)
    {
        return selector->SelectedParentAccount() ? selector->SelectedParentAccount()->Id() : -1;
    }
};

/*
 * Writes a starter chart of accounts into a database. ApplyTemplate loads the chart document and
 * picks one chart; ApplyChart checks that its sections are present, then creates the accounts and
 * after them the transaction templates. That order matters, because the map from account name to
 * new id is filled while accounts are created and read when templates look up theirs. Both
 * operations exist in two variants: one keeps the exception, the other calls it and turns the
 * exception into text.
 */
#include "services/AccountTemplateService.h"

#include <exception>

#include "core/General.h"
#include "core/LocalizedException.h"
#include "core/PlatformExceptions.h"
#include "database/SQLiteDatabaseInterface.h"

namespace {

QString ChartName(AccountTemplateService::TemplateType type)
{
    return type == AccountTemplateService::TemplateType::Basic ? QStringLiteral("basic")
                                                               : QStringLiteral("advanced");
}

void SetError(QString *errorMessage, const QString &message)
{
    if (errorMessage) *errorMessage = message;
}

QString ErrorText(const std::exception_ptr &error)
{
    // An exception without a text would leave the user with an empty message, so the UnknownError
    // resource takes its place.
    const QString text = ExceptionMessage(error);
    return text.isEmpty() ? General::GetResource(QStringLiteral("UnknownError")) : text;
}

void SetError(std::exception_ptr *error, std::exception_ptr thrown)
{
    if (error) *error = std::move(thrown);
}

} // namespace

bool AccountTemplateService::ApplyTemplate(SQLiteDatabaseInterface &db, TemplateType type,
                                           const QString &languageCode, QString *errorMessage)
{
    std::exception_ptr error;
    // The type of &error selects the exception_ptr overload; passing a QString pointer here would
    // make the function call itself without end.
    const bool applied = ApplyTemplate(db, type, languageCode, &error);
    if (!applied) SetError(errorMessage, ErrorText(error));
    return applied;
}

bool AccountTemplateService::ApplyTemplate(SQLiteDatabaseInterface &db, TemplateType type,
                                           const QString &languageCode, std::exception_ptr *error)
{
    if (type == TemplateType::Blank) return true;
    // The charts are our own resources: a failure here is a broken build, told to the user in
    // their language with the technical detail behind it.
    const auto cannotLoad = [error](const QString &detail) {
        SetError(error, std::make_exception_ptr(
                            LocalizedException(QStringLiteral("AccountChartLoadError"), {detail})));
        return false;
    };
    // A value cast from outside the enum is refused before any document is read: 7 gives the
    // detail "chart 7".
    if (type != TemplateType::Basic && type != TemplateType::Advanced)
        return cannotLoad(QStringLiteral("chart %1").arg(static_cast<int>(type)));
    QString detail;
    const std::optional<TemplateFile> file = LoadTemplateFile(languageCode, &detail);
    if (!file) return cannotLoad(detail);
    // Refers into the loaded file, which lives until this function returns, so the chart is not
    // copied.
    const std::optional<TemplateData> &chart = type == TemplateType::Basic ? file->Basic : file->Advanced;
    // A chart left out of the document and one set to null both arrive here as an empty optional.
    if (!chart) return cannotLoad(ChartName(type));
    return ApplyChart(db, *chart, error);
}

bool AccountTemplateService::ApplyChart(SQLiteDatabaseInterface &db, const TemplateData &chart,
                                        QString *errorMessage)
{
    std::exception_ptr error;
    const bool applied = ApplyChart(db, chart, &error);
    if (!applied) SetError(errorMessage, ErrorText(error));
    return applied;
}

bool AccountTemplateService::ApplyChart(SQLiteDatabaseInterface &db, const TemplateData &chart,
                                        std::exception_ptr *error)
{
    // Sections the document set to null: refuse before anything is written.
    if (!chart.Accounts || !chart.Accounts->Assets || !chart.Accounts->Income || !chart.Accounts->Expenses ||
        !chart.Templates) {
        // The tests run left to right, so Accounts is known to be present before its three lists
        // are looked at. An empty list passes; only an absent one is refused.
        SetError(error,
                 std::make_exception_ptr(LocalizedException(QStringLiteral("AccountChartIncomplete"))));
        return false;
    }
    try {
        // One map serves all three types, so a template can link, say, an asset account with an
        // expense account. The numbers 1, 2 and 3 below are the parent ids of the type roots,
        // which are not created here.
        AccountNameMap accountIds;
        CreateAccountsRecursive(db, *chart.Accounts->Assets, AccountTyp::Asset, 1, accountIds);
        CreateAccountsRecursive(db, *chart.Accounts->Income, AccountTyp::Income, 2, accountIds);
        CreateAccountsRecursive(db, *chart.Accounts->Expenses, AccountTyp::Expense, 3, accountIds);
        CreateTransactionTemplates(db, *chart.Templates, accountIds);
        return true;
    } catch (...) {
        SetError(error, std::current_exception());
    }
    return false;
}

void AccountTemplateService::CreateAccountsRecursive(SQLiteDatabaseInterface &db,
                                                     const QList<AccountDefinition> &definitions,
                                                     AccountTyp type, int parentId,
                                                     AccountNameMap &accountIds)
{
    for (const AccountDefinition &definition : definitions) {
        // The new id becomes the parent id of the children, so the parent has to be written first.
        const int id = db.CreateAccount(definition.Name, definition.Description, type, parentId,
                                        definition.Bookable, 0.0);
        // Names need not be unique in a chart. If two accounts share one, even under different
        // types, templates get the one created last.
        accountIds.Insert(definition.Name, id);
        if (definition.Children && !definition.Children->isEmpty())
            CreateAccountsRecursive(db, *definition.Children, type, id, accountIds);
    }
}

void AccountTemplateService::CreateTransactionTemplates(
    SQLiteDatabaseInterface &db, const QList<TransactionTemplateDefinition> &definitions,
    const AccountNameMap &accountIds)
{
    const auto idOf = [&](const QString &name) {
        if (name.isEmpty()) return -1;
        return accountIds.Find(name).value_or(-1);
    };
    for (const TransactionTemplateDefinition &definition : definitions) {
        const int sourceId = idOf(definition.SourceAccount);
        const int targetId = idOf(definition.TargetAccount);
        // With a source found as 12 and an unknown target the template is written with 12 and -1;
        // with -1 for both it is left out.
        if (sourceId > 0 || targetId > 0)
            db.CreateTemplate(definition.Name, sourceId, targetId, definition.Text, 0.0, false);
    }
}

#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

#include "database/Defs.h"

class SQLiteDatabaseInterface;

// The records of a starter chart document. A text that the document sets to null is a null
// QString; a list or section it sets to null is an empty optional ("absent").
struct AccountDefinition
{
    QString Name = QStringLiteral("");
    QString Description = QStringLiteral("");
    bool Bookable = false;
    std::optional<QList<AccountDefinition>> Children;
};

struct TransactionTemplateDefinition
{
    QString Name = QStringLiteral("");
    QString SourceAccount = QStringLiteral("");
    QString TargetAccount = QStringLiteral("");
    QString Text = QStringLiteral("");
};

struct AccountsSection
{
    std::optional<QList<AccountDefinition>> Assets = QList<AccountDefinition>();
    std::optional<QList<AccountDefinition>> Income = QList<AccountDefinition>();
    std::optional<QList<AccountDefinition>> Expenses = QList<AccountDefinition>();
};

struct TemplateData
{
    std::optional<AccountsSection> Accounts = AccountsSection();
    std::optional<QList<TransactionTemplateDefinition>> Templates = QList<TransactionTemplateDefinition>();
};

struct TemplateFile
{
    std::optional<TemplateData> Basic;
    std::optional<TemplateData> Advanced;
};

// Account names of one chart mapped to the ids they were created with; names compare
// without regard to case, so a template may spell an account differently.
class AccountNameMap
{
public:
    // A later account of the same name replaces an earlier one.
    void Insert(const QString &name, int id);
    std::optional<int> Find(const QString &name) const;
    qsizetype Count() const { return _ids.size(); }

private:
    static QString Key(const QString &name);
    QHash<QString, int> _ids;
};

// Starter charts of accounts: one JSON document per language compiled into the resources
// (":/charts/AccountTemplates_<code>.json"), each with a "basic" and an "advanced" chart.
// The new-file wizard applies one to a freshly created file on its worker thread.
//
// Failures are reported, never thrown: every operation that can fail returns false or an
// empty optional and, when asked, the reason in `errorMessage`. A chart whose writing fails
// part-way keeps what was written (each account and template is its own write) and is
// reported as a failure.
class AccountTemplateService
{
public:
    enum class TemplateType { Blank = 0, Basic = 1, Advanced = 2 };

    AccountTemplateService() = delete;

    // True when the chart was applied completely (or `Blank`, which writes nothing).
    // An empty language code means the current user-interface language.
    static bool ApplyTemplate(SQLiteDatabaseInterface &db, TemplateType type,
                              const QString &languageCode = QString(), QString *errorMessage = nullptr);
    // The same for a worker: the failure is kept as thrown, its text made where it is shown.
    static bool ApplyTemplate(SQLiteDatabaseInterface &db, TemplateType type, const QString &languageCode,
                              std::exception_ptr *error);

    // The document of the language (falling back to English when the language has none).
    static std::optional<TemplateFile> LoadTemplateFile(const QString &languageCode = QString(),
                                                        QString *errorMessage = nullptr);

    // Reads a chart document: UTF-8 with an optional byte-order mark, property names in any
    // letter case, unknown properties ignored; comments, trailing commas, values of the wrong
    // kind, a null `bookable` and nesting deeper than 64 make the whole document unreadable.
    static std::optional<TemplateFile> ParseTemplateFile(const QByteArray &json,
                                                         QString *errorMessage = nullptr);

    // Writes one chart: its accounts under the three type roots, then its templates.
    static bool ApplyChart(SQLiteDatabaseInterface &db, const TemplateData &chart,
                           QString *errorMessage = nullptr);
    static bool ApplyChart(SQLiteDatabaseInterface &db, const TemplateData &chart, std::exception_ptr *error);

    // Creates the accounts depth first, each parent before its children, in document order.
    // Throws what the data-access object throws.
    static void CreateAccountsRecursive(SQLiteDatabaseInterface &db,
                                        const QList<AccountDefinition> &definitions, AccountTyp type,
                                        int parentId, AccountNameMap &accountIds);

    // A template whose two accounts are both unknown is skipped; an unknown one of the two
    // is left empty. Throws what the data-access object throws.
    static void CreateTransactionTemplates(SQLiteDatabaseInterface &db,
                                           const QList<TransactionTemplateDefinition> &definitions,
                                           const AccountNameMap &accountIds);

    static QString GetTemplateDisplayName(TemplateType type);

    // Two-letter code of the current user-interface language ("en" when it has none).
    static QString CurrentLanguageCode();
    static QString ResourcePath(const QString &languageCode);
};

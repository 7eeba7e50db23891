#include "import/CsvImportPanelViewModel.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>

#include "core/General.h"
#include "core/StringTables.h"
#include "database/DataTable.h"
#include "database/Defs.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"
#include "mvvm/Command.h"
#include "services/SqliteImportDataAccess.h"
#include "support/ModelContract.h"
#include "support/RecordingDialogHost.h"
#include "support/TestEnvironment.h"

namespace {

QString Fixture(const char *name)
{
    return QStringLiteral(QUORVELL_CSV_FIXTURES "/") + QString::fromUtf8(name);
}

// The transaction dialog as the shell runs it in import mode: it answers every proposal from
// a script, later on the event loop as the real dialog does, and enters what it accepts with
// the line's raw text as import text.
class FakeHost : public QObject
{
public:
    enum class Answer { Enter, Skip, Stop, CreateRuleThenSkip };

    FakeHost(CsvImportPanelViewModel &vm, SQLiteDatabaseInterface &db) : _vm(vm), _db(db)
    {
        QObject::connect(&vm, &CsvImportPanelViewModel::TransactionRequested, this,
                         [this](const ImportLineAction &a) {
                             Offered.push_back(a);
                             QTimer::singleShot(0, this, [this, a] { Respond(a); });
                         });
    }

    std::deque<Answer> Script;
    std::vector<ImportLineAction> Offered;
    int RuleTemplateId = 0;
    int OtherSide = 0; // the account the user picks for the side the proposal leaves open

private:
    void Respond(const ImportLineAction &a)
    {
        const Answer answer = Script.empty() ? Answer::Skip : Script.front();
        if (!Script.empty()) Script.pop_front();
        switch (answer) {
        case Answer::Enter:
            _db.CreateTransaction(a.TransactionDate, a.SourceAccountId.value_or(OtherSide),
                                  a.TargetAccountId.value_or(OtherSide), a.TransactionText, a.VoucherID,
                                  a.TransactionAmount, a.Line.RawLine);
            _vm.AdvanceImport(true);
            break;
        case Answer::Skip:
            _vm.AdvanceImport(false);
            break;
        case Answer::Stop:
            _vm.StopImport();
            break;
        case Answer::CreateRuleThenSkip:
            _vm.CreateOrUpdateImportRule(0, RuleTemplateId, QStringLiteral("Supermarkt"), QString(),
                                         QString(), std::nullopt, std::nullopt);
            _vm.AdvanceImport(false);
            break;
        }
    }

    CsvImportPanelViewModel &_vm;
    SQLiteDatabaseInterface &_db;
};

class CsvImportPanelViewModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StringTables::LoadLanguages({QStringLiteral("en")});
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        _connector = SQLiteDatabaseCreator().CreateDB(_dir.filePath(QStringLiteral("t.quorvell")), QString());
        _db = std::make_unique<SQLiteDatabaseInterface>(_connector);
        Bank = _db->CreateAccount(QStringLiteral("Bank"), QString(), AccountTyp::Asset, 1, false, 0);
        Checking =
            _db->CreateAccount(QStringLiteral("Checking"), QString(), AccountTyp::Asset, Bank, true, 0);
        Food = _db->CreateAccount(QStringLiteral("Food"), QString(), AccountTyp::Expense, 3, true, 0);
    }

    std::unique_ptr<CsvImportPanelViewModel> Open(const char *fixture)
    {
        auto vm = std::make_unique<Watched<CsvImportPanelViewModel>>(_db.get());
        vm->SelectBankAccountById(Checking);
        vm->SetFilePath(Fixture(fixture));
        EXPECT_TRUE(WaitUntil([&] { return !vm->IsRefreshing(); }));
        return vm;
    }

    QTemporaryDir _dir;
    std::shared_ptr<SQLiteDatabaseConnector> _connector;
    std::unique_ptr<SQLiteDatabaseInterface> _db;
    int Bank = 0;
    int Checking = 0;
    int Food = 0;
};

} // namespace

TEST_F(CsvImportPanelViewModelTest, ChoosingAFileDetectsAndPreviews)
{
    const auto vm = Open("de_commercial.csv");
    EXPECT_EQ(vm->ProfileName(), QStringLiteral("Bank.Checking")); // path below the type root
    EXPECT_EQ(vm->Separator(), QStringLiteral(";"));
    EXPECT_EQ(vm->SelectedSeparatorItem().Value, QLatin1Char(';'));
    EXPECT_EQ(vm->DetectedIban(), QStringLiteral("DE89370400440532013000"));
    EXPECT_TRUE(vm->HasLivePreview());
    EXPECT_TRUE(vm->CanImport());
    ASSERT_EQ(vm->PreviewRows().size(), 4u);
    EXPECT_EQ(vm->PreviewRows()[0].AmountStr, QStringLiteral("-312.40"));
    EXPECT_EQ(vm->StatusMessage(), QStringLiteral("4 total."));
    EXPECT_TRUE(vm->StatusDetailMessage().contains(QStringLiteral("DE89370400440532013000")));

    // Refreshes after a change of the separator work on the bytes read when the file was chosen.
    EXPECT_EQ(vm->FileReadCount(), 1);
    vm->SetSelectedSeparatorItem(SeparatorItem::All()[1]);
    vm->SetSelectedSeparatorItem(SeparatorItem::All()[0]);
    EXPECT_EQ(vm->FileReadCount(), 1);
    EXPECT_EQ(vm->PreviewRows().size(), 4u);

    // Choosing the none entry of the text box disables the import; the file is not read again.
    vm->SetSelectedColumn(CsvColumnRole::Text, vm->ColumnItems(CsvColumnRole::Text).front());
    EXPECT_FALSE(vm->ColText());
    EXPECT_FALSE(vm->CanImport());
    EXPECT_FALSE(vm->ImportCommand()->CanExecute());

    // A path that names no file changes only the path and CanPreview.
    vm->SetFilePath(_dir.filePath(QStringLiteral("missing.csv")));
    EXPECT_FALSE(vm->CanPreview());
    EXPECT_EQ(vm->Separator(), QStringLiteral(";"));
}

// A profile found by the statement's IBAN keeps its own name; only picking an account names
// the profile after the account.
TEST_F(CsvImportPanelViewModelTest, ProfileMatchedByIbanKeepsItsName)
{
    SqliteImportDataAccess access(*_db);
    access.EnsureImportTablesExist();
    ImportProfile profile;
    profile.ProfileName = QStringLiteral("My giro");
    profile.AccountId = Checking;
    profile.BankAccountNumber = QStringLiteral("DE89 3704 0044 0532 0130 00");
    profile.ColDate = 0;
    profile.ColAmount = 4;
    profile.ColText = 3;
    access.SaveProfile(profile);
    auto vm = std::make_unique<Watched<CsvImportPanelViewModel>>(_db.get());
    vm->SetFilePath(Fixture("de_commercial.csv"));
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsRefreshing(); }));
    ASSERT_TRUE(vm->SelectedProfile());
    EXPECT_EQ(vm->ProfileName(), QStringLiteral("My giro"));
    EXPECT_EQ(vm->SelectedBankAccount()->AccountId, Checking);
    EXPECT_EQ(vm->StatusMessage(), QStringLiteral("4 total."));
}

// A profile belongs to its bank account. Two accounts whose banks write the same format: the
// second account's statement never selects the first account's profile, and importing it
// leaves that profile's name, account, IBAN, encoding and rules alone. Without an IBAN the
// format only proposes a profile; the user's pick of the account decides.
TEST_F(CsvImportPanelViewModelTest, ProfilesStayWithTheirBankAccount)
{
    const QString ibanA = QStringLiteral("DE89370400440532013000");
    const QString ibanB = QStringLiteral("DE02120300000000202051");
    const auto statement = [this](const char *name, const QString &iban) {
        const QString path = _dir.filePath(QString::fromUtf8(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QString text = QStringLiteral("Buchungstag;Wertstellung;Buchungstext;Betrag;Währung") +
                       (iban.isEmpty() ? QString() : QStringLiteral(";IBAN Auftraggeberkonto")) + u'\n';
        for (const char *row : {"02.01.2024;02.01.2024;Supermarkt Frisch;-63,27;EUR",
                                "05.01.2024;05.01.2024;Erstattung Krankenkasse;87,10;EUR"})
            text += QString::fromUtf8(row) + (iban.isEmpty() ? QString() : u';' + iban) + u'\n';
        file.write(text.toUtf8());
        return path;
    };
    const int savings =
        _db->CreateAccount(QStringLiteral("Savings"), QString(), AccountTyp::Asset, Bank, true, 0);
    const int groceries =
        _db->CreateTemplate(QStringLiteral("Groceries"), savings, Food, QStringLiteral("Food"), 0, false);

    SqliteImportDataAccess access(*_db);
    access.EnsureImportTablesExist();
    ImportProfile giroA;
    giroA.ProfileName = QStringLiteral("Giro A");
    giroA.AccountId = Checking;
    giroA.BankAccountNumber = ibanA;
    giroA.EncodingName = QStringLiteral("ISO-8859-1");
    giroA.ColDate = 0;
    giroA.ColAmount = 3;
    giroA.ColText = 2;
    giroA.ProfileId = access.SaveProfile(giroA);
    const int ruleA = access.CreateRule(giroA.ProfileId, QStringLiteral("Miete"), QString(), QString(), 0, 0);

    // B's statement: neither A's profile nor A's account, the file's own encoding.
    auto vm = std::make_unique<Watched<CsvImportPanelViewModel>>(_db.get());
    vm->SetFilePath(statement("b.csv", ibanB));
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsRefreshing(); }));
    EXPECT_FALSE(vm->SelectedProfile());
    EXPECT_FALSE(vm->SelectedBankAccount());
    EXPECT_EQ(vm->Encoding(), QStringLiteral("UTF-8"));
    EXPECT_FALSE(vm->CanImport());

    // The user picks B's account and books a line; a rule made on the way goes to B's profile.
    vm->SelectBankAccountById(savings);
    EXPECT_FALSE(vm->SelectedProfile());
    FakeHost host(*vm, *_db);
    host.RuleTemplateId = groceries;
    host.OtherSide = Food;
    host.Script = {FakeHost::Answer::CreateRuleThenSkip, FakeHost::Answer::Enter};
    ASSERT_TRUE(vm->ImportCommand()->Execute());
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsImporting(); }));
    EXPECT_EQ(vm->ImportedCount(), 1);

    std::optional<ImportProfile> storedA, storedB;
    for (const ImportProfile &p : access.GetAllProfiles())
        (p.ProfileId == giroA.ProfileId ? storedA : storedB) = p;
    ASSERT_TRUE(storedA && storedB);
    EXPECT_EQ(storedA->ProfileName, QStringLiteral("Giro A"));
    EXPECT_EQ(storedA->AccountId, Checking);
    EXPECT_EQ(storedA->BankAccountNumber, ibanA);
    EXPECT_EQ(storedA->EncodingName, QStringLiteral("ISO-8859-1"));
    const std::vector<ImportRule> rulesA = access.GetRulesForProfile(giroA.ProfileId);
    ASSERT_EQ(rulesA.size(), 1u);
    EXPECT_EQ(rulesA[0].RuleId, ruleA);
    EXPECT_EQ(storedB->AccountId, savings);
    EXPECT_EQ(storedB->BankAccountNumber, ibanB);
    ASSERT_EQ(access.GetRulesForProfile(storedB->ProfileId).size(), 1u);
    EXPECT_EQ(access.GetRulesForProfile(storedB->ProfileId)[0].TextPattern1, QStringLiteral("Supermarkt"));

    // A's statement in the same dialog: its IBAN selects A's profile and account, and the
    // profile keeps the file's detected encoding.
    vm->SetFilePath(statement("a.csv", ibanA));
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsRefreshing(); }));
    ASSERT_TRUE(vm->SelectedProfile());
    EXPECT_EQ(vm->SelectedProfile()->ProfileId, giroA.ProfileId);
    EXPECT_EQ(vm->SelectedBankAccount()->AccountId, Checking);
    EXPECT_EQ(vm->Encoding(), QStringLiteral("UTF-8"));

    // Without an IBAN: a proposal only, until the user picks the account.
    auto plain = std::make_unique<Watched<CsvImportPanelViewModel>>(_db.get());
    plain->SetFilePath(statement("plain.csv", QString()));
    ASSERT_TRUE(WaitUntil([&] { return !plain->IsRefreshing(); }));
    EXPECT_FALSE(plain->SelectedProfile());
    EXPECT_FALSE(plain->SelectedBankAccount());
    // A's and B's profiles hold IBANs this statement does not name: neither is proposed.
    EXPECT_FALSE(plain->StatusDetailMessage().contains(QStringLiteral("choose its bank account")))
        << plain->StatusDetailMessage().toStdString();
    plain->SelectBankAccountById(Checking);
    ASSERT_TRUE(plain->SelectedProfile());
    EXPECT_EQ(plain->SelectedProfile()->ProfileId, giroA.ProfileId);
    EXPECT_EQ(plain->Encoding(), QStringLiteral("UTF-8"));
    plain->SelectBankAccountById(savings); // another account: its own profile, never A's
    ASSERT_TRUE(plain->SelectedProfile());
    EXPECT_EQ(plain->SelectedProfile()->ProfileId, storedB->ProfileId);
}

// Everything a stored profile says, for comparing it before and after.
static QStringList ProfileFields(const ImportProfile &p)
{
    const auto column = [](const std::optional<int> &c) {
        return c ? QString::number(*c) : QStringLiteral("-");
    };
    return {QString::number(p.ProfileId),
            p.ProfileName,
            QString::number(p.AccountId),
            p.BankAccountNumber,
            QString(p.Separator),
            p.EncodingName,
            p.DateFormat,
            QString(p.DecimalMark),
            QString::number(p.SkipLines),
            column(p.ColDate),
            column(p.ColAmount),
            column(p.ColNegativeAmount),
            column(p.ColText),
            column(p.ColVoucherID),
            column(p.ColRecipient)};
}

// A user with three bank accounts imports the month's statements one after another in one
// dialog: two accounts whose banks write the same format with different IBANs, and one
// statement without an IBAN or a header. Each statement lands on its own account, only its own
// profile changes, and Import is disabled, with the reason shown, while no line can be read.
TEST_F(CsvImportPanelViewModelTest, ThreeStatementsInOneDialogLandOnTheirOwnAccounts)
{
    const QString ibanA = QStringLiteral("DE89370400440532013000");
    const QString ibanB = QStringLiteral("DE02120300000000202051");
    const auto write = [this](const char *name, const QString &text) {
        const QString path = _dir.filePath(QString::fromUtf8(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return path;
    };
    const auto withIban = [](const QString &iban) {
        QString text = QStringLiteral(
            "Buchungstag;Wertstellung;Buchungstext;Betrag;W\u00e4hrung;IBAN Auftraggeberkonto\n");
        for (const char *row : {"02.01.2024;02.01.2024;Supermarkt Frisch;-63,27;EUR",
                                "05.01.2024;05.01.2024;Erstattung Krankenkasse;87,10;EUR"})
            text += QString::fromUtf8(row) + u';' + iban + u'\n';
        return text;
    };
    const QString a = write("a.csv", withIban(ibanA));
    const QString b = write("b.csv", withIban(ibanB));
    const QString c = write("c.csv", QStringLiteral("03.01.2024;-12,50;B\u00e4ckerei Korn\n"
                                                    "04.01.2024;-8,20;Kiosk am Markt\n"
                                                    "06.01.2024;1.200,00;Gehalt Januar\n"));
    const int giro1 =
        _db->CreateAccount(QStringLiteral("Giro 01"), QString(), AccountTyp::Asset, Bank, true, 0);
    const int giro2 =
        _db->CreateAccount(QStringLiteral("Giro 02"), QString(), AccountTyp::Asset, Bank, true, 0);
    const int daily =
        _db->CreateAccount(QStringLiteral("Tagesgeld"), QString(), AccountTyp::Asset, Bank, true, 0);
    const int groceries =
        _db->CreateTemplate(QStringLiteral("Groceries"), giro2, Food, QStringLiteral("Food"), 0, false);
    SqliteImportDataAccess access(*_db);
    access.EnsureImportTablesExist();
    ImportProfile profile;
    profile.ColDate = 0;
    profile.ColAmount = 3;
    profile.ColText = 2;
    profile.ProfileName = QStringLiteral("Giro 01");
    profile.AccountId = giro1;
    profile.BankAccountNumber = ibanA;
    const int profileA = access.SaveProfile(profile);
    profile.ProfileName = QStringLiteral("Giro 02");
    profile.AccountId = giro2;
    profile.BankAccountNumber = ibanB;
    const int profileB = access.SaveProfile(profile);
    const auto stored = [&access](int id) {
        for (const ImportProfile &p : access.GetAllProfiles())
            if (p.ProfileId == id) return ProfileFields(p);
        return QStringList();
    };
    const auto booked = [this](int account) {
        int n = 0;
        const DataTable journal = _db->GetAllTransactions();
        for (const DataRow &row : journal.Rows())
            if (row.GetInt(Defs::T_SourceAccountID) == account ||
                row.GetInt(Defs::T_TargetAccountID) == account)
                ++n;
        return n;
    };
    const auto choose = [](CsvImportPanelViewModel &vm, const QString &path) {
        vm.SetFilePath(path);
        EXPECT_TRUE(WaitUntil([&] { return !vm.IsRefreshing(); }));
    };
    const auto run = [](CsvImportPanelViewModel &vm, FakeHost &host, std::deque<FakeHost::Answer> script) {
        host.Script = std::move(script);
        EXPECT_TRUE(vm.ImportCommand()->Execute());
        EXPECT_TRUE(WaitUntil([&] { return !vm.IsImporting(); }));
    };

    auto vm = std::make_unique<CsvImportPanelViewModel>(_db.get());
    FakeHost host(*vm, *_db);
    host.OtherSide = Food;
    host.RuleTemplateId = groceries;

    // A's statement: its IBAN chooses Giro 01 and its profile.
    choose(*vm, a);
    ASSERT_TRUE(vm->SelectedBankAccount());
    EXPECT_EQ(vm->SelectedBankAccount()->AccountId, giro1);
    EXPECT_EQ(vm->CurrentProfileId(), profileA);
    ASSERT_TRUE(vm->CanImport());
    run(*vm, host, {FakeHost::Answer::Enter, FakeHost::Answer::Skip});
    EXPECT_EQ(booked(giro1), 1);
    const QStringList afterA = stored(profileA);
    const QStringList beforeB = stored(profileB);

    // B's statement in the same dialog: Giro 02 and its profile, never Giro 01's; a rule made on
    // a line goes to B's profile, and nothing is written into A's.
    choose(*vm, b);
    ASSERT_TRUE(vm->SelectedBankAccount());
    EXPECT_EQ(vm->SelectedBankAccount()->AccountId, giro2);
    EXPECT_EQ(vm->CurrentProfileId(), profileB);
    EXPECT_EQ(vm->DetectedIban(), ibanB);
    ASSERT_TRUE(vm->CanImport());
    run(*vm, host, {FakeHost::Answer::CreateRuleThenSkip, FakeHost::Answer::Enter});
    EXPECT_EQ(booked(giro1), 1);
    EXPECT_EQ(booked(giro2), 1);
    EXPECT_EQ(stored(profileA), afterA);
    EXPECT_EQ(stored(profileB), beforeB);
    EXPECT_TRUE(access.GetRulesForProfile(profileA).empty());
    ASSERT_EQ(access.GetRulesForProfile(profileB).size(), 1u);

    // The statement without IBAN or header: no account, no profile, and columns of its own.
    choose(*vm, c);
    EXPECT_FALSE(vm->SelectedBankAccount());
    EXPECT_EQ(vm->CurrentProfileId(), 0);
    EXPECT_TRUE(vm->DetectedIban().isEmpty());
    EXPECT_EQ(vm->ColAmount(), 1);
    EXPECT_EQ(vm->SkipLines(), 0);
    EXPECT_FALSE(vm->CanImport());
    EXPECT_TRUE(vm->StatusMessage().contains(QStringLiteral("Please select a bank account.")))
        << vm->StatusMessage().toStdString();
    // Giro 02 picked by mistake brings its profile of another layout: no line is valid, Import
    // is disabled and says why. The right account drops that profile's settings again.
    vm->SelectBankAccountById(giro2);
    EXPECT_EQ(vm->CurrentProfileId(), profileB);
    EXPECT_FALSE(vm->CanImport());
    EXPECT_TRUE(vm->StatusMessage().startsWith(QStringLiteral("3 rows parsed, 0 valid, 3 unreadable")))
        << vm->StatusMessage().toStdString();
    EXPECT_TRUE(vm->StatusMessage().contains(QStringLiteral("No line can be read with these settings")));
    vm->SelectBankAccountById(daily);
    EXPECT_EQ(vm->CurrentProfileId(), 0);
    EXPECT_EQ(vm->ColAmount(), 1);
    EXPECT_EQ(vm->StatusMessage(), QStringLiteral("3 total."));
    ASSERT_TRUE(vm->CanImport());
    run(*vm, host, {FakeHost::Answer::Enter, FakeHost::Answer::Enter, FakeHost::Answer::Enter});
    EXPECT_EQ(booked(daily), 3);
    EXPECT_EQ(booked(giro1), 1);
    EXPECT_EQ(booked(giro2), 1);
    EXPECT_EQ(stored(profileA), afterA);
    EXPECT_EQ(stored(profileB), beforeB);
    // Tagesgeld got a profile of its own, without an IBAN.
    const std::vector<ImportProfile> all = access.GetAllProfiles();
    ASSERT_EQ(all.size(), 3u);
    const auto own = std::find_if(all.begin(), all.end(),
                                  [daily](const ImportProfile &p) { return p.AccountId == daily; });
    ASSERT_NE(own, all.end());
    EXPECT_TRUE(own->BankAccountNumber.isEmpty());
    EXPECT_EQ(own->ColAmount, 1);
}

// An account picked by hand for a statement of another IBAN is used only when the user says so,
// and then the statement's profile is a new one: the account's profile of the other IBAN keeps
// its settings and rules.
TEST_F(CsvImportPanelViewModelTest, AnAccountKnownForAnotherIbanIsAskedAbout)
{
    const QString ibanA = QStringLiteral("DE89370400440532013000");
    const QString ibanC = QStringLiteral("DE02120300000000202051");
    const QString path = _dir.filePath(QStringLiteral("c.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("Buchungstag;Buchungstext;Betrag;IBAN Auftraggeberkonto\n"
                "02.01.2024;Supermarkt Frisch;-63,27;" +
                ibanC +
                "\n"
                "05.01.2024;Erstattung Krankenkasse;87,10;" +
                ibanC + "\n")
                   .toUtf8());
    file.close();
    SqliteImportDataAccess access(*_db);
    access.EnsureImportTablesExist();
    ImportProfile profile;
    profile.ProfileName = QStringLiteral("Bank.Checking");
    profile.AccountId = Checking;
    profile.BankAccountNumber = ibanA;
    profile.ColDate = 0;
    profile.ColAmount = 2;
    profile.ColText = 1;
    profile.ProfileId = access.SaveProfile(profile);
    const QStringList before = ProfileFields(access.GetAllProfiles().front());

    RecordingDialogHost dialogs;
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        dialogs.AutoAnswer = yes;
        dialogs.Questions.clear();
        auto vm = std::make_unique<CsvImportPanelViewModel>(_db.get());
        vm->SetFilePath(path);
        ASSERT_TRUE(WaitUntil([&] { return !vm->IsRefreshing(); }));
        EXPECT_FALSE(vm->SelectedBankAccount());
        vm->SelectBankAccountById(Checking);
        ASSERT_EQ(dialogs.Questions.size(), 1);
        EXPECT_TRUE(dialogs.Questions.front().contains(ibanA)) << dialogs.Questions.front().toStdString();
        EXPECT_EQ(vm->SelectedBankAccount().has_value(), yes);
        EXPECT_EQ(vm->CanImport(), yes);
        if (!yes) continue;
        EXPECT_EQ(vm->CurrentProfileId(), 0);
        FakeHost host(*vm, *_db);
        host.OtherSide = Food;
        host.Script = {FakeHost::Answer::Enter, FakeHost::Answer::Skip};
        ASSERT_TRUE(vm->ImportCommand()->Execute());
        ASSERT_TRUE(WaitUntil([&] { return !vm->IsImporting(); }));
        EXPECT_EQ(vm->ImportedCount(), 1);
    }
    const std::vector<ImportProfile> all = access.GetAllProfiles();
    ASSERT_EQ(all.size(), 2u);
    for (const ImportProfile &p : all) {
        if (p.ProfileId == profile.ProfileId) {
            EXPECT_EQ(ProfileFields(p), before);
        } else {
            EXPECT_EQ(p.AccountId, Checking);
            EXPECT_EQ(p.BankAccountNumber, ibanC);
            EXPECT_EQ(p.ProfileName, QStringLiteral("Bank.Checking (2)"));
        }
    }
}

// A statement without an IBAN booked into an account whose profile holds one: the profile saved
// at the end is the statement's own, under a free name, and the IBAN's profile stays as it was,
// so that the account's own statements still find it.
TEST_F(CsvImportPanelViewModelTest, AStatementWithoutIbanLeavesTheAccountsIbanProfileAlone)
{
    const QString iban = QStringLiteral("DE89370400440532013000");
    SqliteImportDataAccess access(*_db);
    access.EnsureImportTablesExist();
    ImportProfile profile;
    profile.ProfileName = QStringLiteral("Bank.Checking");
    profile.AccountId = Checking;
    profile.BankAccountNumber = iban;
    profile.Separator = QLatin1Char(',');
    profile.EncodingName = QStringLiteral("ISO-8859-1");
    profile.DateFormat = QStringLiteral("yyyy-MM-dd");
    profile.DecimalMark = QLatin1Char('.');
    profile.SkipLines = 2;
    profile.ColDate = 0;
    profile.ColAmount = 3;
    profile.ColText = 2;
    profile.ProfileId = access.SaveProfile(profile);
    const QStringList before = ProfileFields(access.GetAllProfiles().front());

    const QString path = _dir.filePath(QStringLiteral("plain.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Datum;Betrag;Text\n01.03.2024;-12,50;REWE Markt\n02.03.2024;-40,00;Bakery\n");
    file.close();
    auto vm = std::make_unique<CsvImportPanelViewModel>(_db.get());
    vm->SelectBankAccountById(Checking);
    vm->SetFilePath(path);
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsRefreshing(); }));
    ASSERT_TRUE(vm->CanImport());
    EXPECT_EQ(vm->ProfileName(), QStringLiteral("Bank.Checking"));
    FakeHost host(*vm, *_db);
    host.OtherSide = Food;
    host.Script = {FakeHost::Answer::Enter, FakeHost::Answer::Skip};
    ASSERT_TRUE(vm->ImportCommand()->Execute());
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsImporting(); }));
    EXPECT_EQ(vm->ImportedCount(), 1);

    const std::vector<ImportProfile> all = access.GetAllProfiles();
    ASSERT_EQ(all.size(), 2u);
    for (const ImportProfile &p : all) {
        if (p.ProfileId == profile.ProfileId) {
            EXPECT_EQ(ProfileFields(p), before);
        } else {
            EXPECT_EQ(p.ProfileName, QStringLiteral("Bank.Checking (2)"));
            EXPECT_EQ(p.AccountId, Checking);
            EXPECT_TRUE(p.BankAccountNumber.isEmpty());
            EXPECT_EQ(p.Separator, QLatin1Char(';'));
        }
    }
    EXPECT_EQ(vm->ProfileName(), QStringLiteral("Bank.Checking (2)"));
    EXPECT_EQ(access.GetProfileByIban(iban)->ProfileId, profile.ProfileId);
}

// The run hands one line at a time to the host and goes on with its answers; a rule made on a
// line applies to the lines after it; entered lines count as imported before in the next run.
TEST_F(CsvImportPanelViewModelTest, HostProtocolWithAFakeTransactionDialog)
{
    const int groceries =
        _db->CreateTemplate(QStringLiteral("Groceries"), Checking, Food, QStringLiteral("Food"), 0, false);
    const auto vm = Open("de_commercial.csv");
    FakeHost host(*vm, *_db);
    host.RuleTemplateId = groceries;
    host.OtherSide = Food;
    QSignalSpy completed(vm.get(), &CsvImportPanelViewModel::ImportCompleted);
    host.Script = {FakeHost::Answer::Enter, FakeHost::Answer::CreateRuleThenSkip, FakeHost::Answer::Stop};
    ASSERT_TRUE(vm->ImportCommand()->Execute());
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsImporting(); }));

    ASSERT_EQ(host.Offered.size(), 3u);
    EXPECT_EQ(host.Offered[0].SourceAccountId, Checking); // outflow: the bank pays
    EXPECT_EQ(host.Offered[1].TargetAccountId, Checking); // inflow
    EXPECT_FALSE(host.Offered[1].RuleMatch.Matched);
    EXPECT_TRUE(host.Offered[2].RuleMatch.Matched); // the rule made on line 2
    EXPECT_EQ(host.Offered[2].TargetAccountId, Food);
    EXPECT_EQ(vm->ImportedCount(), 1);
    EXPECT_EQ(vm->SkippedCount(), 3); // one skipped, two left when stopped
    EXPECT_EQ(vm->StatusMessage(), QStringLiteral("1 imported, 3 skipped, 0 failed."));
    EXPECT_TRUE(vm->ShowImportButton());
    ASSERT_EQ(completed.count(), 1);
    ASSERT_TRUE(vm->SelectedProfile()); // saved for the rule, before the end
    EXPECT_EQ(vm->SelectedProfile()->ProfileName, QStringLiteral("Bank.Checking"));

    // A second run offers only the lines not entered yet and counts on from the first run.
    host.Offered.clear();
    host.Script = {FakeHost::Answer::Skip, FakeHost::Answer::Skip, FakeHost::Answer::Skip};
    ASSERT_TRUE(vm->ImportCommand()->Execute());
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsImporting(); }));
    EXPECT_EQ(host.Offered.size(), 3u);
    EXPECT_EQ(vm->ImportedCount(), 1);

    // A new dialog over the same file sees the entered line as imported before.
    const auto again = Open("de_commercial.csv");
    EXPECT_EQ(again->DuplicateCount(), 1);
    EXPECT_EQ(again->StatusMessage(), QStringLiteral("4 total, 1 duplicates, 3 New (3 since last import)."));
}

TEST_F(CsvImportPanelViewModelTest, FilesOutsideTheYearAndUnreadableFiles)
{
    _db->ChangeGeneral(QString(), QString(), 2023, true, QStringLiteral("EUR"), false);
    const auto vm = Open("de_commercial.csv");
    EXPECT_EQ(vm->StatusMessage(), QStringLiteral("4 total, 4 outside year 2023, no new rows."));

    const QString folder = _dir.filePath(QStringLiteral("folder.csv"));
    ASSERT_TRUE(QDir().mkpath(folder));
    vm->SetFilePath(folder);
    EXPECT_TRUE(vm->StatusMessage().startsWith(QStringLiteral("Error parsing CSV file: ")));
    EXPECT_FALSE(vm->HasLivePreview());
}

// The counts over the whole statement (more lines than are counted at once): the readable lines
// and, from them alone, the date range.
TEST_F(CsvImportPanelViewModelTest, StatusCountsReadableLinesAndTheirDates)
{
    QByteArray content = "Datum;Betrag;Text\n";
    for (int i = 0; i < 150; ++i)
        content += QDate(2024, 1, 1).addDays(i).toString(QStringLiteral("dd.MM.yyyy")).toUtf8() + ';' +
                   (i % 50 == 49 ? QByteArray("abc") : QByteArray::number(i + 1) + ",00") + ";Laden " +
                   QByteArray::number(i) + '\n';
    const QString path = _dir.filePath(QStringLiteral("long.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    auto vm = std::make_unique<Watched<CsvImportPanelViewModel>>(_db.get());
    vm->SelectBankAccountById(Checking);
    vm->SetFilePath(path);
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsRefreshing(); }));
    EXPECT_EQ(vm->StatusMessage(), QStringLiteral("150 rows parsed, 147 valid, 3 unreadable."));
    const QString format = General::GetLocalizedShortDateFormat();
    EXPECT_TRUE(vm->StatusDetailMessage().contains(QLocale().toString(QDate(2024, 1, 1), format) +
                                                   QString::fromUtf16(u" \u2014 ") +
                                                   QLocale().toString(QDate(2024, 5, 28), format)))
        << vm->StatusDetailMessage().toStdString();
}

// The year the rows fall outside is written in full, in every language and without a group
// separator: "24" or "5" would read as the years 24 and 5.
TEST_F(CsvImportPanelViewModelTest, TheYearOutsideWhichRowsFallHasFourDigits)
{
    struct Case
    {
        const char *Culture;
        int Year;
        const char16_t *Part;
    };
    const Case cases[] = {
        {"en_US", 2005, u"4 outside year 2005,"},
        {"de_DE", 2023, u"4 au\u00dferhalb des Jahres 2023;"},
        {"fr_FR", 2023, u"4 hors de l'ann\u00e9e 2023\u202f;"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Culture);
        const QLocale culture(QString::fromLatin1(c.Culture));
        QLocale::setDefault(culture);
        StringTables::LoadForCulture(culture);
        General::ClearResourceCache();
        _db->ChangeGeneral(QString(), QString(), c.Year, true, QStringLiteral("EUR"), false);
        const auto vm = Open("de_commercial.csv");
        EXPECT_TRUE(vm->StatusMessage().contains(QString::fromUtf16(c.Part)))
            << vm->StatusMessage().toStdString();
    }
    StringTables::LoadLanguages({QStringLiteral("en")});
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    General::ClearResourceCache();
}

// Placeholders are filled in one pass: a name that holds a placeholder stays as typed.
TEST_F(CsvImportPanelViewModelTest, MessagesAreFilledInOnePass)
{
    const auto vm = Open("de_commercial.csv");
    vm->SetProfileName(QStringLiteral("Giro {0} {1}"));
    ASSERT_TRUE(vm->SaveProfileCommand()->Execute());
    EXPECT_EQ(vm->StatusMessage(), QStringLiteral("Profile 'Giro {0} {1}' saved."));
    EXPECT_EQ(vm->SelectedProfile()->ProfileName, QStringLiteral("Giro {0} {1}"));
}

// A file without transaction lines says so, in place of what detection said before: no saved
// profile "matched" an empty file.
TEST_F(CsvImportPanelViewModelTest, FilesWithoutTransactionLinesSayWhy)
{
    SqliteImportDataAccess access(*_db);
    access.EnsureImportTablesExist();
    ImportProfile profile;
    profile.ProfileName = QStringLiteral("Giro");
    profile.AccountId = Checking;
    profile.ColDate = 0;
    profile.ColAmount = 1;
    profile.ColText = 2;
    access.SaveProfile(profile);
    struct Case
    {
        const char *Content;
        const char *Status;
    };
    const Case cases[] = {
        {"", "The file is empty."},
        {"\n  \n", "The file is empty."},
        {"Buchungstag;Betrag;Buchungstext\n", "The file holds no transaction lines: only a header."},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Content);
        const QString path = _dir.filePath(QStringLiteral("f%1.csv").arg(++n));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.Content);
        file.close();
        auto vm = std::make_unique<Watched<CsvImportPanelViewModel>>(_db.get());
        vm->SelectBankAccountById(Checking);
        vm->SetFilePath(path);
        ASSERT_TRUE(WaitUntil([&] { return !vm->IsRefreshing(); }));
        EXPECT_EQ(vm->StatusMessage(), QString::fromUtf8(c.Status));
        EXPECT_FALSE(vm->CanImport());
    }
}

// A balance line has no date: it is a line that is no transaction, never one outside the year,
// and the duplicates stay in the status beside it.
TEST_F(CsvImportPanelViewModelTest, BalanceLinesAreNoTransactionsOfAnotherYear)
{
    _db->ChangeGeneral(QString(), QString(), 2024, true, QStringLiteral("EUR"), false);
    const QString path = _dir.filePath(QStringLiteral("balance.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Buchungstag;Buchungstext;Betrag\n"
               "02.01.2024;Supermarkt Frisch;-63,27\n"
               "05.01.2024;Erstattung Krankenkasse;87,10\n"
               ";Kontostand;1.234,56\n");
    file.close();
    const auto run = [&](std::deque<FakeHost::Answer> script) {
        auto vm = std::make_unique<Watched<CsvImportPanelViewModel>>(_db.get());
        vm->SelectBankAccountById(Checking);
        vm->SetFilePath(path);
        EXPECT_TRUE(WaitUntil([&] { return !vm->IsRefreshing(); }));
        FakeHost host(*vm, *_db);
        host.OtherSide = Food;
        host.Script = std::move(script);
        EXPECT_TRUE(vm->ImportCommand()->Execute());
        EXPECT_TRUE(WaitUntil([&] { return !vm->IsImporting(); }));
        return vm;
    };
    const auto first = run({FakeHost::Answer::Enter, FakeHost::Answer::Enter});
    EXPECT_EQ(first->ImportedCount(), 2);
    EXPECT_EQ(first->YearSkippedCount(), 0);
    EXPECT_TRUE(first->StatusDetailMessage().contains(
        QStringLiteral("Lines skipped that are not transactions (balance, total or note lines): 1")))
        << first->StatusDetailMessage().toStdString();

    auto again = std::make_unique<Watched<CsvImportPanelViewModel>>(_db.get());
    again->SelectBankAccountById(Checking);
    again->SetFilePath(path);
    ASSERT_TRUE(WaitUntil([&] { return !again->IsRefreshing(); }));
    EXPECT_EQ(again->DuplicateCount(), 2);
    EXPECT_EQ(again->StatusMessage(),
              QStringLiteral("3 rows parsed, 2 valid, 1 without date or amount (balance, total or note "
                             "lines), 2 duplicates."));
}

// In a file bound to a year, a line whose date or amount cannot be read is an unreadable line:
// the status names it and the run offers it (skipping it books nothing). Only lines without a
// date or an amount (balances, totals, notes) are left out as no transactions.
TEST_F(CsvImportPanelViewModelTest, UnreadableLinesAreNamedAndOfferedInAYearBoundFile)
{
    _db->ChangeGeneral(QString(), QString(), 2024, true, QStringLiteral("EUR"), false);
    const QString path = _dir.filePath(QStringLiteral("unreadable.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Buchungstag;Buchungstext;Betrag\n"
               "02.01.2024;Supermarkt Frisch;-63,27\n"
               "31.02.2024;Apotheke;-12,80\n"
               "07.01.2024;Tankstelle;-4O,00\n"
               "Vorgemerkte Ums\xc3\xa4tze;;\n"
               "09.01.2024;Erstattung Krankenkasse;87,10\n"
               ";Kontostand;1.234,56\n");
    file.close();
    auto vm = std::make_unique<CsvImportPanelViewModel>(_db.get());
    vm->SelectBankAccountById(Checking);
    vm->SetFilePath(path);
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsRefreshing(); }));
    EXPECT_EQ(vm->StatusMessage(), QStringLiteral("6 rows parsed, 2 valid, 2 unreadable, 2 without date or "
                                                  "amount (balance, total or note lines)."));
    ASSERT_TRUE(vm->CanImport());

    FakeHost host(*vm, *_db);
    host.OtherSide = Food;
    host.Script = {FakeHost::Answer::Enter, FakeHost::Answer::Skip, FakeHost::Answer::Skip,
                   FakeHost::Answer::Enter};
    ASSERT_TRUE(vm->ImportCommand()->Execute());
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsImporting(); }));
    ASSERT_EQ(host.Offered.size(), 4u);
    std::vector<LineProblem> problems;
    for (const ImportLineAction &a : host.Offered)
        problems.push_back(a.Line.Problem);
    EXPECT_EQ(problems, (std::vector<LineProblem>{LineProblem::None, LineProblem::DateUnreadable,
                                                  LineProblem::AmountUnreadable, LineProblem::None}));
    EXPECT_EQ(host.Offered[1].Line.RawLine, QStringLiteral("31.02.2024;Apotheke;-12,80"));
    EXPECT_EQ(vm->ImportedCount(), 2);
    EXPECT_EQ(_db->GetAllTransactions().RowCount(), 2);
    EXPECT_EQ(vm->StatusMessage(), QStringLiteral("2 imported, 4 skipped, 0 failed."));
    EXPECT_TRUE(vm->StatusDetailMessage().contains(
        QStringLiteral("Lines skipped that are not transactions (balance, total or note lines): 2")))
        << vm->StatusDetailMessage().toStdString();
}

// The user's corrections of detection: a saved number of skipped lines comes back with the
// account's profile, found by IBAN or by format; another encoding shows in the preview at once.
TEST_F(CsvImportPanelViewModelTest, CorrectionsOfDetectionTakeEffect)
{
    const QString plain = _dir.filePath(QStringLiteral("plain.csv"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Buchungstag;Buchungstext;Betrag\n"
               "02.01.2024;M\xc3\xbcller Backstube;-3,20\n"
               "05.01.2024;Erstattung Krankenkasse;87,10\n");
    file.close();
    for (const QString &path : {Fixture("de_commercial.csv"), plain}) {
        SCOPED_TRACE(path.toStdString());
        auto vm = std::make_unique<Watched<CsvImportPanelViewModel>>(_db.get());
        vm->SelectBankAccountById(Checking);
        vm->SetFilePath(path);
        ASSERT_TRUE(WaitUntil([&] { return !vm->IsRefreshing(); }));
        const int detected = vm->SkipLines();
        vm->SetSkipLines(detected + 1);
        ASSERT_TRUE(vm->SaveProfileCommand()->Execute());

        auto next = std::make_unique<Watched<CsvImportPanelViewModel>>(_db.get());
        next->SelectBankAccountById(Checking);
        next->SetFilePath(path);
        ASSERT_TRUE(WaitUntil([&] { return !next->IsRefreshing(); }));
        ASSERT_TRUE(next->SelectedProfile());
        EXPECT_EQ(next->SkipLines(), detected + 1);
        SqliteImportDataAccess access(*_db);
        for (const ImportProfile &p : access.GetAllProfiles())
            access.DeleteProfile(p.ProfileId);
    }

    const auto vm = Open("de_commercial.csv");
    vm->SetFilePath(plain);
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsRefreshing(); }));
    ASSERT_FALSE(vm->PreviewRows().empty());
    EXPECT_EQ(vm->PreviewRows()[0].Text, QString::fromUtf8("M\xc3\xbcller Backstube"));
    vm->SetEncoding(QStringLiteral("ISO-8859-1"));
    ASSERT_FALSE(vm->PreviewRows().empty());
    EXPECT_EQ(vm->PreviewRows()[0].Text, QString::fromUtf8("M\xc3\x83\xc2\xbcller Backstube"));
    const QString dayFirst = vm->PreviewRows()[0].DateStr;
    vm->SetDateFormat(QStringLiteral("MM.dd.yyyy"));
    ASSERT_FALSE(vm->PreviewRows().empty());
    EXPECT_NE(vm->PreviewRows()[0].DateStr, dayFirst);
}

// Every column box lists every column and shows the column the import uses: a sparse credit
// column and a column of "($84.16)" amounts included, so that the user can see and correct them.
TEST_F(CsvImportPanelViewModelTest, ColumnBoxesListEveryColumnAndShowTheOneInUse)
{
    const QString sparse = _dir.filePath(QStringLiteral("sparse.csv"));
    QFile file(sparse);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("Date;Libellé;Débit euros;Crédit euros\n"
                              "02/01/2024;PRLV EDF;-72,15;\n"
                              "05/01/2024;VIR SALAIRE;;2 310,00\n"
                              "08/01/2024;CB BOULANGERIE;-6,80;\n"
                              "11/01/2024;CHQ 1234567;-180,00;\n"
                              "15/01/2024;CB PHARMACIE;-12,40;\n")
                   .toUtf8());
    file.close();
    const char *const roles[] = {"Date", "Amount", "Debit", "Text", "Voucher", "Recipient"};
    const CsvColumnRole all[] = {CsvColumnRole::Date, CsvColumnRole::Amount,    CsvColumnRole::NegativeAmount,
                                 CsvColumnRole::Text, CsvColumnRole::VoucherID, CsvColumnRole::Recipient};
    for (const QString &path :
         {sparse, Fixture("fr_bank_debit_credit.csv"), Fixture("us_parentheses_tab.csv")}) {
        SCOPED_TRACE(path.toStdString());
        auto vm = std::make_unique<Watched<CsvImportPanelViewModel>>(_db.get());
        vm->SelectBankAccountById(Checking);
        vm->SetFilePath(path);
        ASSERT_TRUE(WaitUntil([&] { return !vm->IsRefreshing(); }));
        ASSERT_TRUE(vm->LastParsed());
        const int columns = vm->LastParsed()->ColumnCount;
        const ImportProfile used = vm->BuildProfileFromCurrentSettings();
        const std::optional<int> inUse[] = {used.ColDate, used.ColAmount,    used.ColNegativeAmount,
                                            used.ColText, used.ColVoucherID, used.ColRecipient};
        ASSERT_TRUE(used.ColAmount);
        for (int r = 0; r < 6; ++r) {
            SCOPED_TRACE(roles[r]);
            const QList<ColumnMappingItem> &items = vm->ColumnItems(all[r]);
            for (int c = 0; c < columns; ++c)
                EXPECT_TRUE(std::any_of(items.begin(), items.end(),
                                        [c](const ColumnMappingItem &i) { return i.ColumnIndex == c; }))
                    << "column " << c;
            ASSERT_TRUE(vm->SelectedColumn(all[r]));
            if (all[r] != CsvColumnRole::VoucherID || inUse[r]) {
                EXPECT_EQ(vm->SelectedColumn(all[r])->ColumnIndex, inUse[r]);
            }
        }
    }

    // The user picks the sparse credit column as the amount and the debit column beside it:
    // credits come in with their own amounts, debits stay debits.
    const auto vm = Open("de_commercial.csv");
    vm->SetFilePath(sparse);
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsRefreshing(); }));
    vm->SelectBankAccountById(Checking); // a second statement starts without the first one's account
    const auto pick = [&](CsvColumnRole role, int column) {
        for (const ColumnMappingItem &item : vm->ColumnItems(role))
            if (item.ColumnIndex == column) return vm->SetSelectedColumn(role, item);
        ADD_FAILURE() << "no entry for column " << column;
    };
    pick(CsvColumnRole::Amount, 3);
    pick(CsvColumnRole::NegativeAmount, 2);
    EXPECT_EQ(vm->SelectedColumn(CsvColumnRole::Amount)->DisplayName,
              QStringLiteral("Crédit euros: 2 310,00"));
    ASSERT_EQ(vm->PreviewRows().size(), 5u);
    EXPECT_EQ(vm->PreviewRows()[0].AmountStr, QStringLiteral("-72.15"));
    EXPECT_EQ(vm->PreviewRows()[1].AmountStr, QStringLiteral("2,310.00"));
    EXPECT_EQ(vm->StatusMessage(), QStringLiteral("5 total."));
    EXPECT_TRUE(vm->CanImport());

    // A signed amount column ("($4.75)" is a debit) needs no debit column.
    vm->SetFilePath(Fixture("us_parentheses_tab.csv"));
    ASSERT_TRUE(WaitUntil([&] { return !vm->IsRefreshing(); }));
    EXPECT_EQ(vm->SelectedColumn(CsvColumnRole::Amount)->DisplayName, QStringLiteral("Amount: ($4.75)"));
    EXPECT_FALSE(vm->IsDebitColumnEnabled());
}

// Profiles that cannot be read leave the dialog usable and say why none are offered.
TEST_F(CsvImportPanelViewModelTest, UnreadableProfilesAreReported)
{
    SqliteImportDataAccess(*_db).EnsureImportTablesExist();
    _connector->Connection().Execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    _connector->Connection().Execute(QStringLiteral("DROP TABLE ImportProfiles"));
    _connector->Connection().Execute(QStringLiteral("CREATE TABLE ImportProfiles (Broken INTEGER)"));
    const Watched<CsvImportPanelViewModel> vm(_db.get());
    EXPECT_TRUE(vm.Profiles().empty());
    EXPECT_TRUE(vm.StatusMessage().startsWith(QStringLiteral("Error loading the import profiles: ")))
        << vm.StatusMessage().toStdString();
}

// Accounts that cannot be read are reported in the language of the session.
TEST_F(CsvImportPanelViewModelTest, UnreadableAccountsAreReported)
{
    _connector->Connection().Execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    _connector->Connection().Execute(QStringLiteral("ALTER TABLE Accounts RENAME TO Gone"));
    _db->NotifyAccountChanged(TableChangeType::Refreshed);
    const Watched<CsvImportPanelViewModel> vm(_db.get());
    EXPECT_TRUE(vm.StatusMessage().startsWith(QStringLiteral("Error loading the accounts: ")))
        << vm.StatusMessage().toStdString();
}

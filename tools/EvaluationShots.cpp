// Saves pictures of the monthly overview and the evaluation page at 1280x720, with long account
// names, in the given languages:  evaluation_shots OUTDIR [en de fr]
// Each language keeps its home and data file under OUTDIR/home_LANG, so the program itself can
// be pointed at them afterwards.
#include <QApplication>
#include <QDir>

#include "ShotSupport.h"
#include "core/UserSettings.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowViewModel.h"
#include "shell/ShellHub.h"

namespace {

// Builds six months of bookings for the overview and evaluation pages: income flows from an income
// account to the bank, spending from the bank to an expense account. Several account names are
// long on purpose, to show how the pages cope with them.
QString MakeFile(const QString &folder)
{
    const QString path = folder + QStringLiteral("/Overview.quorvell");
    // The home folder outlives the run, so a file of an earlier run may still be here. It goes
    // first, so that the bookings are not mixed with old ones; when there is none, remove just
    // returns false.
    QFile::remove(path);
    SQLiteDatabaseInterface db(SQLiteDatabaseCreator().CreateDB(path, QString()));
    const int bank = db.CreateAccount(QStringLiteral("Bank"), QString(), AccountTyp::Asset, 1, true, 1200);
    const int salary = db.CreateAccount(QStringLiteral("Salary from the long-standing employer"), QString(),
                                        AccountTyp::Income, 2, true, 0);
    const int rental = db.CreateAccount(QStringLiteral("Rental income apartment Lindenstrasse"), QString(),
                                        AccountTyp::Income, 2, true, 0);
    const int interest =
        db.CreateAccount(QStringLiteral("Interest"), QString(), AccountTyp::Income, 2, true, 0);
    const int rent = db.CreateAccount(QStringLiteral("Rent and service charges for the flat"), QString(),
                                      AccountTyp::Expense, 3, true, 0);
    const int food = db.CreateAccount(QStringLiteral("Groceries and household supplies"), QString(),
                                      AccountTyp::Expense, 3, true, 0);
    const int car = db.CreateAccount(QStringLiteral("Car"), QString(), AccountTyp::Expense, 3, true, 0);
    const int insurance = db.CreateAccount(QStringLiteral("Insurance premiums home, liability, car"),
                                           QString(), AccountTyp::Expense, 3, true, 0);
    for (int month = 1; month <= 6; ++month) {
        // Pads the month to two digits: month 3 gives "2024-03-", and with "01" added the date is
        // "2024-03-01".
        const QString day = QStringLiteral("2024-%1-").arg(month, 2, 10, QLatin1Char('0'));
        // Rises by 10 a month, from 3260 in January to 3310 in June, so the months differ.
        db.CreateTransaction(day + QStringLiteral("01"), salary, bank, QStringLiteral("Salary"), QString(),
                             3250 + month * 10);
        db.CreateTransaction(day + QStringLiteral("03"), rental, bank, QStringLiteral("Rent in"), QString(),
                             780);
        // Runs in months 2, 4 and 6, which leaves the odd months without interest and brings the
        // account to 37.02.
        if (month % 2 == 0)
            db.CreateTransaction(day + QStringLiteral("28"), interest, bank, QStringLiteral("Interest"),
                                 QString(), 12.34);
        db.CreateTransaction(day + QStringLiteral("02"), bank, rent, QStringLiteral("Rent"), QString(), 1150);
        // Goes from 429.50 in January to 514.50 in June.
        db.CreateTransaction(day + QStringLiteral("09"), bank, food, QStringLiteral("Shop"), QString(),
                             412.5 + month * 17);
        db.CreateTransaction(day + QStringLiteral("12"), bank, car, QStringLiteral("Fuel"), QString(), 95.2);
        // True for months 1 and 4 only, so the premium is booked twice, 2691.34 in all, and those
        // months stand out.
        if (month % 3 == 1)
            db.CreateTransaction(day + QStringLiteral("15"), bank, insurance, QStringLiteral("Premium"),
                                 QString(), 1345.67);
    }
    db.Connector()->Close();
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    // Made absolute because the home folders below are built from it and end up in HOME and the
    // XDG variables, which must not depend on the current directory.
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(out);
    const QStringList languages = ShotSupport::Languages(
        argc, argv, 2, {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr")});

    for (const QString &language : languages) {
        // An ordinary folder and not a temporary one, so that it stays after the run.
        const QString home = out + QStringLiteral("/home_") + language;
        QDir().mkpath(home);
        ShotSupport::UseHome(home, language);
        // Stored before the window is created, which reads its settings from this home.
        UserSettings::SetDisclaimerAcceptedVersion(1);
        const QString file = MakeFile(home);

        MainWindow window;
        window.resize(1280, 720);
        window.show();
        ShotSupport::Wait(800);
        MainWindowViewModel *vm = window.DataContext();
        vm->OpenFileByPathAsync(file);
        ShotSupport::Wait(1500, [vm] { return vm->IsFileOpen(); });
        // The page is chosen through the view model here, by name and not by tab index.
        vm->SetSelectedTab(ShellTab::InOutEval);
        ShotSupport::Save(window, out, QStringLiteral("overview"), language, 400);
        vm->SetSelectedTab(ShellTab::Evaluation);
        ShotSupport::Save(window, out, QStringLiteral("evaluation"), language, 400);
        vm->CloseFile();
        // Lets events left over from closing the file run before the window is destroyed at the
        // end of the round.
        ShotSupport::Wait(300);
    }
    return 0;
}

// quorvell-csv-preview STATEMENT.csv [--data-file F]
//
// Runs the import dialog's view model on a statement as a user who picks the file and changes
// nothing would (over an empty temporary data file when none is given) and prints what the
// preview would import as JSON on standard output. Exit status 2 for a file it cannot read.

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "core/JsonWriter.h"
#include "core/LocalizedException.h"
#include "core/StringTables.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "database/SQLiteDatabaseInterface.h"
#include "import/CsvImportPanelViewModel.h"
#include "services/CsvFileReader.h"
#include "services/CsvImportEngine.h"

namespace {

// Returns the exit status as well as printing, so main can end with `return Fail(...)`. The
// message goes to stderr, which keeps standard output for the JSON alone; usage errors share
// status 2.
int Fail(const QString &message)
{
    std::fprintf(stderr, "quorvell-csv-preview: %s\n", message.toLocal8Bit().constData());
    return 2;
}

// Works on whole cents and takes the sign off first, because -5 / 100 is 0 in integer division and
// would lose it. For -12.05, cents is -1205 and abs 1205, which gives "-", "12" and, padded to two
// digits, "05".
QString AmountText(Money amount)
{
    const qint64 cents = amount.RoundToCents().Ticks() / (Money::TicksPerUnit / 100);
    const qint64 abs = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(abs / 100)
        .arg(abs % 100, 2, 10, QLatin1Char('0'));
}

// Null and empty differ here: a null QString becomes JSON null, an empty one stays "". Callers
// that want null for an empty value pass QString() themselves.
void WriteTextOrNull(JsonWriter &w, const QString &name, const QString &value)
{
    w.WriteName(name);
    if (value.isNull())
        w.WriteNull();
    else
        w.WriteString(value);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString statement;
    QString dataFile;
    for (int i = 0; i < args.size(); ++i) {
        // The option needs a value after it. As the last argument it fails this test, and its
        // leading "--" fails the next one, so it ends in the usage message, as a second statement
        // does.
        if (args.at(i) == u"--data-file" && i + 1 < args.size())
            dataFile = args.at(++i);
        else if (statement.isEmpty() && !args.at(i).startsWith(QStringLiteral("--")))
            statement = args.at(i);
        else
            return Fail(QStringLiteral("usage: quorvell-csv-preview STATEMENT.csv [--data-file F]"));
    }
    // Reached with no statement when there are no arguments or only `--data-file F`.
    if (statement.isEmpty())
        return Fail(QStringLiteral("usage: quorvell-csv-preview STATEMENT.csv [--data-file F]"));
    StringTables::LoadLanguages({QStringLiteral("en")});
    try {
        // Only a test that the statement can be read, made before any database is set up. The
        // bytes are dropped; the view model gets the path later.
        CsvFileReader::ReadBytes(statement);
    } catch (const LocalizedException &e) {
        return Fail(statement + QStringLiteral(": ") + e.Message());
    }

    // Declared before the connector, the interface and the view model, so it is destroyed after
    // them and the folder outlives the database file in it.
    QTemporaryDir temp;
    std::shared_ptr<SQLiteDatabaseConnector> connector;
    try {
        if (dataFile.isEmpty()) {
            connector =
                SQLiteDatabaseCreator().CreateDB(temp.filePath(QStringLiteral("empty.quorvell")), QString());
        } else {
            const QFileInfo info(dataFile);
            // Turns away a missing path or a folder before a connector is made for it.
            if (!info.isFile()) return Fail(dataFile + QStringLiteral(": not a data file"));
            connector = std::make_shared<SQLiteDatabaseConnector>(info.fileName(), info.absolutePath());
            connector->Open();
        }
    } catch (const std::exception &e) {
        return Fail(dataFile + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    SQLiteDatabaseInterface db(connector);
    CsvImportPanelViewModel vm(&db);
    vm.SetFilePath(QFileInfo(statement).absoluteFilePath());
    // The refresh goes on after SetFilePath returns, and main never calls exec(), so events are
    // processed here until it ends. WaitForMoreEvents sleeps between events instead of spinning.
    while (vm.IsRefreshing())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Also guards the dereference below: past this line there is a parsed result.
    if (!vm.LastParsed()) return Fail(statement + QStringLiteral(": ") + vm.StatusMessage());

    const CsvParseResult &parsed = *vm.LastParsed();
    const ImportProfile profile = vm.BuildProfileFromCurrentSettings();
    bool reversed = false;
    // Run only for `reversed`, with no rules. The lines printed below come from ExtractLine, row
    // by row in the order of parsed.Rows.
    CsvImportEngine::ProcessAllRows(parsed, profile, std::vector<ImportRule>(), {}, &reversed);

    JsonWriter w;
    w.BeginObject();
    w.WriteName(QStringLiteral("encoding"));
    w.WriteString(vm.Encoding());
    w.WriteName(QStringLiteral("separator"));
    w.WriteString(vm.Separator());
    w.WriteName(QStringLiteral("skipLines"));
    w.WriteInt(vm.SkipLines());
    w.WriteName(QStringLiteral("hasHeader"));
    w.WriteBool(parsed.HeaderRow.has_value());
    WriteTextOrNull(w, QStringLiteral("iban"), vm.DetectedIban().isEmpty() ? QString() : vm.DetectedIban());
    w.WriteName(QStringLiteral("decimalSeparator"));
    w.WriteString(vm.DecimalMark());
    w.WriteName(QStringLiteral("dateFormat"));
    w.WriteString(vm.DateFormat());
    w.WriteName(QStringLiteral("reversed"));
    w.WriteBool(reversed);
    w.WriteName(QStringLiteral("lines"));
    w.BeginArray();
    for (const CsvRow &row : parsed.Rows) {
        const LineExtractionResult r = CsvImportEngine::ExtractLine(row, profile);
        // Every field below tests `ok` before it touches r.Line. A row that fails is still listed,
        // with its number, raw text and error, and null for the rest.
        const bool ok = r.Success && r.Line;
        w.BeginObject();
        w.WriteName(QStringLiteral("line"));
        w.WriteInt(row.LineNumber);
        w.WriteName(QStringLiteral("raw"));
        w.WriteString(row.RawLine);
        WriteTextOrNull(w, QStringLiteral("date"),
                        ok ? r.Line->Date.toString(QStringLiteral("yyyy-MM-dd")) : QString());
        WriteTextOrNull(w, QStringLiteral("amount"), ok ? AmountText(r.Line->Amount) : QString());
        WriteTextOrNull(w, QStringLiteral("text"), ok ? r.Line->Text : QString());
        // An empty recipient or voucher is written as null, whereas an empty text above keeps its
        // "".
        WriteTextOrNull(w, QStringLiteral("recipient"),
                        ok && !r.Line->Recipient.isEmpty() ? r.Line->Recipient : QString());
        WriteTextOrNull(w, QStringLiteral("voucher"),
                        ok && !r.Line->VoucherID.isEmpty() ? r.Line->VoucherID : QString());
        WriteTextOrNull(w, QStringLiteral("error"), ok ? QString() : r.Error);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    // Each failure return lies above this point, so standard output gets either the whole document
    // or nothing.
    const QByteArray out = w.ToUtf8();
    std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}

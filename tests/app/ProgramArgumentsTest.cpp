/*
 * Tests how a command line becomes a decision to start, show help or report an error, and how the
 * trace mask is read. Program::ParseArguments gets the arguments together with a function that
 * looks up environment variables, so the tests hand in their own variables and the real
 * environment plays no part. The fixture supplies real files in a temporary folder, because a file
 * argument must exist to be accepted. Tables of cases cover the order of the checks and the limits
 * of the mask; the last test pins down the help text.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

#include "app/Program.h"

namespace {

// The map is captured by value, so the reader stays usable after the call that built it. A name
// that is not in the map gives nullopt, which keeps an unset variable apart from one that is set
// but blank.
Program::EnvironmentReader Env(std::map<QString, QString> vars)
{
    return [vars](const QString &name) -> std::optional<QString> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

const QString kHelpHint = QStringLiteral("Use --help for usage information.");

// Each test gets its own folder with four empty files: both accepted extensions, one of them in
// upper case, and a name without extension. If an assertion in SetUp or in Touch fails, GoogleTest
// does not run the test body.
class ProgramArguments : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_dir.isValid());
        Touch(QStringLiteral("budget.QUORVELL"));
        Touch(QStringLiteral("book.quorvell"));
        Touch(QStringLiteral("old.vesk"));
        Touch(QStringLiteral("noext"));
    }
    // Opening for writing is enough to create the file, and the QFile closes it when it goes out
    // of scope.
    void Touch(const QString &name)
    {
        QFile f(_dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QString P(const QString &name) const { return _dir.filePath(name); }
    QTemporaryDir _dir;
};

} // namespace

TEST_F(ProgramArguments, DecidesAsTheTableSays)
{
    const QString invalidMask = QStringLiteral(
        "Error: Invalid trace mask value '%1'. Expected hexadecimal (0xFF) or decimal number.");
    // Which fields count depends on the action: file and mask are compared only for
    // StartApplication, error and hint only for ShowError. A ShowHelp row checks nothing but the
    // action.
    struct Case
    {
        const char *name;
        QStringList args;
        ArgumentAction action;
        QString file;
        QString error;
        bool hint;
        std::optional<quint32> mask;
    };
    // Several rows fix which check comes first. "a.txt" does not exist, yet the error is about its
    // type, so the extension is checked before existence. "missing.quorvell" followed by a bad
    // mask reports the mask, and --help wins over a bad file before it. "--traceMask" is not the
    // option, as its spelling is case-sensitive, so it is taken as a file with an empty extension.
    // The value 0x44 is 4 * 16 + 4 = 68.
    const Case cases[] = {
        {"no arguments", {}, ArgumentAction::StartApplication, QString(), QString(), false, std::nullopt},
        {"upper-case extension accepted as given",
         {P("budget.QUORVELL")},
         ArgumentAction::StartApplication,
         P("budget.QUORVELL"),
         QString(),
         false,
         std::nullopt},
        {"legacy file",
         {P("old.vesk")},
         ArgumentAction::StartApplication,
         P("old.vesk"),
         QString(),
         false,
         std::nullopt},
        {"help wins after a bad file",
         {"a.txt", "--help"},
         ArgumentAction::ShowHelp,
         QString(),
         QString(),
         false,
         std::nullopt},
        {"-h", {"-h"}, ArgumentAction::ShowHelp, QString(), QString(), false, std::nullopt},
        {"/?",
         {P("book.quorvell"), "/?"},
         ArgumentAction::ShowHelp,
         QString(),
         QString(),
         false,
         std::nullopt},
        {"help word", {"help"}, ArgumentAction::ShowHelp, QString(), QString(), false, std::nullopt},
        {"mask hex then file",
         {"--tracemask", "0x44", P("book.quorvell")},
         ArgumentAction::StartApplication,
         P("book.quorvell"),
         QString(),
         false,
         68u},
        {"mask largest decimal",
         {"--tracemask", "4294967295"},
         ArgumentAction::StartApplication,
         QString(),
         QString(),
         false,
         4294967295u},
        {"mask too large",
         {"--tracemask", "4294967296"},
         ArgumentAction::ShowError,
         QString(),
         invalidMask.arg("4294967296"),
         false,
         std::nullopt},
        {"mask bare prefix",
         {"--tracemask", "0X"},
         ArgumentAction::ShowError,
         QString(),
         invalidMask.arg("0X"),
         false,
         std::nullopt},
        {"mask negative",
         {"--tracemask", "-1"},
         ArgumentAction::ShowError,
         QString(),
         invalidMask.arg("-1"),
         false,
         std::nullopt},
        {"mask missing value",
         {"--tracemask"},
         ArgumentAction::ShowError,
         QString(),
         "Error: --traceMask requires a value.",
         false,
         std::nullopt},
        {"mask error wins over file error",
         {"missing.quorvell", "--tracemask", "zz"},
         ArgumentAction::ShowError,
         QString(),
         invalidMask.arg("zz"),
         false,
         std::nullopt},
        {"capital M is a file argument",
         {"--traceMask", "64"},
         ArgumentAction::ShowError,
         QString(),
         "Error: Invalid file type ''. Expected .vesk or .quorvell file.",
         true,
         std::nullopt},
        {"wrong extension",
         {"a.txt"},
         ArgumentAction::ShowError,
         QString(),
         "Error: Invalid file type '.txt'. Expected .vesk or .quorvell file.",
         true,
         std::nullopt},
        {"existing file without extension",
         {P("noext")},
         ArgumentAction::ShowError,
         QString(),
         "Error: Invalid file type ''. Expected .vesk or .quorvell file.",
         true,
         std::nullopt},
        {"missing file",
         {"nothere.quorvell"},
         ArgumentAction::ShowError,
         QString(),
         "Error: File 'nothere.quorvell' does not exist.",
         false,
         std::nullopt},
        {"folder is not a file",
         {_dir.path() + "/"},
         ArgumentAction::ShowError,
         QString(),
         "Error: Invalid file type ''. Expected .vesk or .quorvell file.",
         true,
         std::nullopt},
        {"only the first file counts",
         {P("book.quorvell"), "second-missing.txt"},
         ArgumentAction::StartApplication,
         P("book.quorvell"),
         QString(),
         false,
         std::nullopt},
        {"empty file argument starts without file",
         {""},
         ArgumentAction::StartApplication,
         "",
         QString(),
         false,
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ArgumentParseResult r = Program::ParseArguments(c.args, Env({}));
        EXPECT_EQ(r.Action, c.action);
        if (c.action == ArgumentAction::StartApplication) {
            EXPECT_EQ(r.FileToOpen, c.file);
            // A null QString equals an empty one, so the comparison above cannot tell them apart.
            // No file argument must give a null string, while the argument "" must give an empty
            // string that is not null.
            EXPECT_EQ(r.FileToOpen.isNull(), c.file.isNull());
            EXPECT_EQ(r.TraceMask, c.mask);
        }
        if (c.action == ArgumentAction::ShowError) {
            EXPECT_EQ(r.ErrorMessage, c.error);
            EXPECT_EQ(r.ShowHelpHint, c.hint);
        }
    }
}

// Blanks around the variable's value are ignored, so "  0x40  " gives 4 * 16 = 64. Text that is no
// number and a blank value both leave the mask unset, and --tracemask 8 wins over the 0x40 of the
// environment.
TEST_F(ProgramArguments, TraceMaskComesFromEnvironmentUnlessTheOptionOverrides)
{
    EXPECT_EQ(Program::ParseArguments({}, Env({{"MELDORIN_TRACE_MASK", "  0x40  "}})).TraceMask, 64u);
    EXPECT_EQ(Program::ParseArguments({}, Env({{"MELDORIN_TRACE_MASK", "abc"}})).TraceMask, std::nullopt);
    EXPECT_EQ(Program::ParseArguments({}, Env({{"MELDORIN_TRACE_MASK", "   "}})).TraceMask, std::nullopt);
    EXPECT_EQ(Program::ParseArguments({"--tracemask", "8"}, Env({{"MELDORIN_TRACE_MASK", "0x40"}})).TraceMask,
              8u);
    // An unusable environment value never becomes an error.
    EXPECT_EQ(Program::ParseArguments({}, Env({{"MELDORIN_TRACE_MASK", "-5"}})).Action,
              ArgumentAction::StartApplication);
}

TEST(TraceMaskParsing, AcceptsHexAndDecimalWithinThirtyTwoBits)
{
    struct Case
    {
        const char *text;
        bool ok;
        quint32 value;
    };
    // Blanks are allowed around the number and after the prefix: " 0x 1f " is 16 + 15 = 31. One
    // plus sign is accepted before a decimal number, but no sign after 0x. 0xFFFFFFFF is the
    // largest value that fits, and 0x100000000 is one too many. The Arabic digit three is refused,
    // so being a digit in Unicode is not enough.
    const Case cases[] = {
        {"0x44", true, 68},        {"0XfF", true, 255}, {" 0x 1f ", true, 31},
        {"+12", true, 12},         {" 7 ", true, 7},    {"0xFFFFFFFF", true, 0xFFFFFFFFu},
        {"0x100000000", false, 0}, {"0x", false, 0},    {"0x-1", false, 0},
        {"0x+1", false, 0},        {"1.5", false, 0},   {"", false, 0},
        {"12a", false, 0},         {"0", true, 0},      {"٣", false, 0},
        {"++1", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // A start value that no row expects shows that the parser writes its result on failure
        // too: a refused text must turn 99 into 0.
        quint32 value = 99;
        EXPECT_EQ(Program::TryParseTraceMask(QString::fromUtf8(c.text), value), c.ok);
        EXPECT_EQ(value, c.value);
    }
}

TEST(ProgramHelp, PrintsTheEighteenLines)
{
    const QStringList lines = Program::HelpText().split(QLatin1Char('\n'));
    // Eighteen lines that each end with a newline split into nineteen parts, the last one empty.
    // The check is fatal because at() below needs these indexes to exist.
    ASSERT_EQ(lines.size(), 19); // trailing newline
    EXPECT_EQ(lines.first(), QStringLiteral("Quorvell - Ledgerwise Application"));
    EXPECT_EQ(lines.at(15),
              QStringLiteral("  Quorvell \"C:\\My Books\\budget.vesk\"  # Open .vesk file with full path"));
    EXPECT_EQ(lines.at(17), QStringLiteral("Supported file types: .quorvell, .vesk"));
    // The help text must not mention the trace option, in whatever case it is written.
    EXPECT_FALSE(Program::HelpText().contains(QStringLiteral("trace"), Qt::CaseInsensitive));
}

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "app/Program.h"

namespace {

struct Outcome
{
    // No case expects -1, so a status that was never set cannot pass for a result.
    int Status = -1;
    std::string Output;
    int Starts = 0;
    QString FileStarted;
};

Outcome RunDispatch(const QStringList &args, const std::function<int()> &start)
{
    Outcome outcome;
    ::testing::internal::CaptureStdout();
    // Dispatch must catch whatever start throws: an exception that got out would skip
    // GetCapturedStdout, which ends the capture.
    outcome.Status = Program::Dispatch(args, [&](const ArgumentParseResult &parsed) {
        ++outcome.Starts;
        outcome.FileStarted = parsed.FileToOpen;
        return start();
    });
    outcome.Output = ::testing::internal::GetCapturedStdout();
    return outcome;
}

} // namespace

TEST(ProgramStartup, AFailedStartPrintsTheTwoErrorLinesAndEndsWithAFailure)
{
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("book.quorvell"));
    QFile touch(book);
    // The file must exist, or the argument would be refused before start is called.
    ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    touch.close();

    // The first two rows differ in what is thrown: a std::exception has its message printed, while
    // a thrown int has none and is reported as "unknown error".
    const struct
    {
        const char *Name;
        QStringList Args;
        std::function<int()> Start;
        int Status;
        std::string Output;
        int Starts;
    } cases[] = {
        {"the start throws",
         {book},
         []() -> int { throw std::runtime_error("no display"); },
         1,
         "Application startup error: no display\nStack trace: (not available)\n",
         1},
        {"the start throws something else",
         {},
         []() -> int { throw 42; },
         1,
         "Application startup error: unknown error\nStack trace: \n",
         1},
        {"the toolkit's own status passes through", {book}, [] { return 3; }, 3, "", 1},
        {"a command-line error never starts",
         {QStringLiteral("notes.txt")},
         [] { return 0; },
         2,
         "Error: Invalid file type '.txt'. Expected .vesk or .quorvell file.\n"
         "Use --help for usage information.\n",
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const Outcome outcome = RunDispatch(c.Args, c.Start);
        EXPECT_EQ(outcome.Status, c.Status);
        EXPECT_EQ(outcome.Output, c.Output);
        EXPECT_EQ(outcome.Starts, c.Starts);
        // Only a start that took place with an argument has a file to compare.
        if (c.Starts && !c.Args.isEmpty()) {
            EXPECT_EQ(outcome.FileStarted, book);
        }
    }
}

/*
 * Checks the trace output of General: which calls pass the process mask, when a text factory runs,
 * and how startup checkpoints are written. A test installs a ScopedTraceCapture with the mask it
 * needs, makes its calls and compares the lines collected. The startup timer is kept between
 * static calls, so the checkpoint test stops it again after use.
 */
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "core/General.h"
#include "core/PlatformExceptions.h"

using TM = General::TraceMask;

TEST(Trace, CallIsEnabledOnlyWhenEveryBitOfItsMaskIsSet)
{
    struct Case
    {
        std::uint32_t processMask;
        TM flag;
        bool debugOnly;
        bool enabled;
    };
    // With debugOnly set, bit 8 is added to the bits the call needs: SqlErrors passes with mask 1,
    // but as a debug call it needs 1 | 8. A flag of two bits fails when only one is set, as 0x10
    // shows against 0x30.
    const std::vector<Case> cases = {
        {0, TM::SqlErrors, false, false},
        {0, TM::None, false, true}, // a call mask of 0 is always on
        {0, TM::None, true, false}, // ... unless the debug bit is added
        {1, TM::SqlErrors, false, true},
        {1, TM::SqlErrors, true, false},
        {1 | 8, TM::SqlErrors, true, true},
        {0x44, TM::DatabaseOps, true, false}, // 4 and 64, but not 8
        {0x4C, TM::DatabaseOps, true, true},
        {0x10, TM::FocusChange | TM::FocusChangeDetail, false, false},
        {0x30, TM::FocusChange | TM::FocusChangeDetail, false, true},
        {0xFFFFFFFF, TM::All, true, true},
        {0x100, TM::PortalPath, false, true},
        {0x80, TM::AccountOrder, false, true},
    };
    for (const Case &c : cases) {
        // Made anew for each row, so that the row gets its own mask and an empty list of lines.
        ScopedTraceCapture capture(c.processMask);
        EXPECT_EQ(General::IsTraceEnabled(c.flag, c.debugOnly), c.enabled)
            << std::hex << c.processMask << " " << static_cast<std::uint32_t>(c.flag) << " " << c.debugOnly;
        General::DoTrace(c.flag, QStringLiteral("line"), c.debugOnly);
        EXPECT_EQ(capture.Lines, c.enabled ? QStringList{QStringLiteral("Trace: line")} : QStringList());
    }
}

TEST(Trace, FactoryRunsOnlyWhenEnabled)
{
    // Mask 2 turns SqlQueries on and leaves SqlErrors, bit 1, off.
    ScopedTraceCapture capture(0x2);
    int calls = 0;
    General::DoTrace(TM::SqlErrors, [&] {
        ++calls;
        return QStringLiteral("x");
    });
    EXPECT_EQ(calls, 0);
    General::DoTrace(TM::SqlQueries, [&] {
        ++calls;
        return QStringLiteral("SELECT 1");
    });
    EXPECT_EQ(calls, 1);
    General::DoTrace(TM::SqlQueries, [&] { return QString(); }); // no text, no line
    EXPECT_EQ(capture.Lines, QStringList{QStringLiteral("Trace: SELECT 1")});
    EXPECT_THROW(General::DoTrace(TM::SqlQueries, std::function<QString()>()), ArgumentNullException);
    EXPECT_NO_THROW(
        General::DoTrace(TM::SqlErrors, std::function<QString()>())); // disabled: not even checked
}

TEST(Trace, StartupCheckpointsNeedTheStartupBitAndEndWithTheTimer)
{
    {
        // The inner block ends this capture before the next one is installed with another mask.
        ScopedTraceCapture capture(0);
        General::StartStartupTimer();
        General::LogStartupCheckpoint(QStringLiteral("quiet"));
        General::StopStartupTimer();
        EXPECT_TRUE(capture.Lines.isEmpty());
    }
    ScopedTraceCapture capture(static_cast<std::uint32_t>(TM::Startup));
    General::LogStartupCheckpoint(QStringLiteral("before start")); // no stopwatch yet
    General::StartStartupTimer();
    QThread::msleep(20);
    General::LogStartupCheckpoint(QStringLiteral("MainWindow created"));
    General::LogStartupCheckpoint(QStringLiteral("second"));
    General::StopStartupTimer();
    General::LogStartupCheckpoint(QStringLiteral("after stop"));
    // Only the two checkpoints between start and stop leave a line; the third line is the total
    // written by StopStartupTimer.
    ASSERT_EQ(capture.Lines.size(), 3) << capture.Lines.join('\n').toStdString();
    // At 20 ms the line reads "Trace: [Startup]    20ms (+  20ms): MainWindow created".
    const QRegularExpression first(
        QStringLiteral(R"(^Trace: \[Startup\] +(\d+)ms \(\+ *(\d+)ms\): MainWindow created$)"));
    const auto m = first.match(capture.Lines[0]);
    ASSERT_TRUE(m.hasMatch()) << capture.Lines[0].toStdString();
    // Only a lower bound holds, as a sleep may last longer than asked.
    EXPECT_GE(m.captured(1).toInt(), 20);
    EXPECT_EQ(m.captured(1), m.captured(2)); // first delta counts from the start
    // Fields are right-aligned: 5 characters for the time, 4 for the delta.
    EXPECT_EQ(capture.Lines[0].indexOf(QStringLiteral("ms (+")),
              QStringLiteral("Trace: [Startup] ").size() + 5);
    EXPECT_TRUE(capture.Lines[1].endsWith(QStringLiteral("ms): second")));
    EXPECT_TRUE(capture.Lines[2].startsWith(QStringLiteral("Trace: [Startup] Total startup time: ")));
    EXPECT_TRUE(capture.Lines[2].endsWith(QStringLiteral("ms")));
}

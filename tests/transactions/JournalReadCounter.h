#pragma once

#include <QString>

#include <cstdint>

#include "core/General.h"

// Counts, through the SQL trace, the statements that read the whole journal while it lives.
class JournalReadCounter
{
public:
    JournalReadCounter() : _oldMask(General::GetTraceMask())
    {
        General::SetTraceMask(General::TraceMask::SqlQueries | General::TraceMask::DebugTrace);
        General::SetTraceOutputHandler([this](const QString &line) {
            if (IsWholeJournalRead(line)) ++_reads;
        });
    }
    ~JournalReadCounter()
    {
        General::SetTraceOutputHandler({});
        General::SetTraceMask(_oldMask);
    }
    JournalReadCounter(const JournalReadCounter &) = delete;
    JournalReadCounter &operator=(const JournalReadCounter &) = delete;

    int Reads() const { return _reads; }

    // A SELECT of journal rows with no condition (the id look-up "MAX(...)" is not one).
    static bool IsWholeJournalRead(const QString &line)
    {
        return line.startsWith(QStringLiteral("Trace: SELECT ")) &&
               line.endsWith(QStringLiteral(" FROM Transactions")) && !line.contains(QStringLiteral("MAX("));
    }

private:
    std::uint32_t _oldMask;
    int _reads = 0;
};

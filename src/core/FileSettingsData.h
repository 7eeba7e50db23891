#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// View state of one data file. The id sets keep the order in which ids were added, without
// repeats; an absent set is left out of the file.
struct FileSettingsData
{
    std::optional<QList<int>> CollapsedAccountIds = QList<int>();
    std::optional<QList<int>> CollapsedEvaluationAccountIds = QList<int>();
    bool ShowEvaluationDeltaTotal = true;
    bool ShowEvaluationDeltaOwn = false;
    int EvaluationPeriodModeIndex = 0; // 0 all time, 1 years, 2 quarters, 3 months

    QByteArray ToJson() const;
    // Same rules as the user settings: names without regard to case, unknown members skipped,
    // nothing back on invalid JSON or a wrong type. A period index outside 0..3 reads as 0.
    static std::optional<FileSettingsData> FromJson(const QByteArray &utf8);
};

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/RecentFileMetadata.h"

// The record held by the per-user settings file. Members are written in declaration order;
// absent optional values are left out.
struct UserSettingsData
{
    QStringList RecentFiles;
    RecentFileMetadataMap RecentFileMetadataByPath;
    bool AutoOpenFile = false;
    std::optional<QString> Language = QStringLiteral("System");
    bool IsVoucherSectionExpanded = false;
    std::optional<double> WindowX;
    std::optional<double> WindowY;
    std::optional<double> WindowWidth;
    std::optional<double> WindowHeight;
    qint32 WindowState = 0;
    std::optional<QString> UpdateCheckFrequency = QStringLiteral("weekly");
    std::optional<QDateTime> LastUpdateCheck;
    qint32 DisclaimerAcceptedVersion = 0;
    std::optional<QString> UpdateSourceOverride;
    std::optional<bool> SkipPreDuplicateLines;

    // The settings file's text: UTF-8 without byte-order mark. Empty when a value cannot be
    // written (a non-finite window coordinate).
    QByteArray ToJson() const;
    // Member names are matched without regard to case and unknown members are skipped.
    // Nothing comes back when the text is not JSON or a member has the wrong type; JSON null
    // as the whole document gives a default record.
    static std::optional<UserSettingsData> FromJson(const QByteArray &utf8);

    // ISO 8601 as written to the file: UTC, "Z", up to seven fraction digits without trailing zeros.
    static QString FormatDateTime(const QDateTime &value);
    static std::optional<QDateTime> ParseDateTime(const QString &text);
};

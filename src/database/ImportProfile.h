#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>

#include <optional>

// The saved CSV format of one bank account.
struct ImportProfile
{
    int ProfileId = 0; // 0 or less: not yet stored
    QString ProfileName = QStringLiteral("");
    int AccountId = -1; // the bank's asset account; -1 none
    QString BankAccountNumber = QStringLiteral("");
    QChar Separator = QLatin1Char(';');
    QString EncodingName = QStringLiteral("UTF-8");
    QString DateFormat = QStringLiteral("dd.MM.yyyy");
    QChar DecimalMark = QLatin1Char(',');
    int SkipLines = 0;
    // Zero-based column numbers of the CSV file.
    std::optional<int> ColDate;
    std::optional<int> ColAmount;
    std::optional<int> ColNegativeAmount;
    std::optional<int> ColText;
    std::optional<int> ColVoucherID;
    std::optional<int> ColRecipient;
    QDateTime CreationDate = QDateTime(QDate::currentDate(), QTime(0, 0));
};

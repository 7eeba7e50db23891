#pragma once

#include <QChar>
#include <QList>
#include <QString>

// A choice of the decimal-mark box; the display names are fixed texts.
struct DecimalMarkItem
{
    QChar Value;
    QString DisplayName;
    QString ToString() const { return DisplayName; }
    static const QList<DecimalMarkItem> &All()
    {
        static const QList<DecimalMarkItem> all = {{QLatin1Char(','), QStringLiteral("Comma (,)")},
                                                   {QLatin1Char('.'), QStringLiteral("Point (.)")}};
        return all;
    }
};

/*
 * Offers comma and point as the decimal marks; the list is built once and stores resource keys, so
 * each name is looked up when asked for and no translated text is kept.
 */
#pragma once

#include <QChar>
#include <QList>
#include <QString>

#include "core/General.h"

// A choice of the decimal-mark box, named in the session's language.
struct DecimalMarkItem
{
    QChar Value;
    const char *Key;
    QString DisplayName() const { return General::GetResource(QString::fromLatin1(Key)); }
    QString ToString() const { return DisplayName(); }
    static const QList<DecimalMarkItem> &All()
    {
        static const QList<DecimalMarkItem> all = {{QLatin1Char(','), "ImportCsvDecimalMarkComma"},
                                                   {QLatin1Char('.'), "ImportCsvDecimalMarkPoint"}};
        return all;
    }
};

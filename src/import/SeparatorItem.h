/*
 * Lists four separator characters with their resource keys and looks up the label on each call, so
 * the list can be built once and still follow the language.
 */
#pragma once

#include <QChar>
#include <QList>
#include <QString>

#include "core/General.h"

// A choice of the separator box, named in the session's language.
struct SeparatorItem
{
    QChar Value;
    // Only the pointer is stored, so the text must outlive the item, as string literals do.
    const char *Key;
    QString DisplayName() const { return General::GetResource(QString::fromLatin1(Key)); }
    QString ToString() const { return DisplayName(); }
    static const QList<SeparatorItem> &All()
    {
        static const QList<SeparatorItem> all = {{QLatin1Char(';'), "ImportCsvSeparatorSemicolon"},
                                                 {QLatin1Char(','), "ImportCsvSeparatorComma"},
                                                 {QLatin1Char('\t'), "ImportCsvSeparatorTab"},
                                                 {QLatin1Char('|'), "ImportCsvSeparatorPipe"}};
        return all;
    }
};

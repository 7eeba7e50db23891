#pragma once

#include <QChar>
#include <QList>
#include <QString>

// A choice of the separator box; the display names are fixed texts.
struct SeparatorItem
{
    QChar Value;
    QString DisplayName;
    QString ToString() const { return DisplayName; }
    static const QList<SeparatorItem> &All()
    {
        static const QList<SeparatorItem> all = {{QLatin1Char(';'), QStringLiteral("Semicolon (;)")},
                                                 {QLatin1Char(','), QStringLiteral("Comma (,)")},
                                                 {QLatin1Char('\t'), QString::fromUtf16(u"Tab (\u2192)")},
                                                 {QLatin1Char('|'), QStringLiteral("Pipe (|)")}};
        return all;
    }
};

#pragma once

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

#include "core/Money.h"
#include "database/Defs.h"

class TemplateTable;

// One transaction template as the views show it: a row of the template page and an entry of the
// transaction dialog's template list. A plain value: the creators fill it completely before a
// view shows it, and the page reloads whole rows, so no row carries change notifications (a
// file may hold thousands of templates). Reads and writes no data. UI thread only.
class TemplateViewModel
{
public:
    static inline const QColor NeutralBrush = QColor(0x28, 0x54, 0xC5);
    static inline const QColor IncomeBrush = QColor(0x28, 0xC5, 0x42);
    static inline const QColor ExpenseBrush = QColor(0xC5, 0x28, 0x28);

    bool IsCreateNewPlaceholder = false;
    QString TemplateName = QStringLiteral("");
    int TemplateId = 0;
    std::optional<int> SourceAccountId;
    std::optional<int> TargetAccountId;
    QString SourceAccountPath = QStringLiteral("");
    QString TargetAccountPath = QStringLiteral("");
    QString Text = QStringLiteral("");
    std::optional<Money> Amount;
    bool IsHidden = false;

    ::RecordType RecordType() const;
    QColor AmountBrush() const;
    // None (invalid colour) for the placeholder and for templates without a valid direction.
    std::optional<QColor> TemplateNameBrush() const;
    QString AmountClass() const;
    QString SourceAccountClass() const { return GetClassForAccountPath(SourceAccountPath); }
    QString TargetAccountClass() const { return GetClassForAccountPath(TargetAccountPath); }
    QString AmountFormatted() const;
    QString SourceAccountPathLocalized() const { return LocalizeAccountPath(SourceAccountPath); }
    QString TargetAccountPathLocalized() const { return LocalizeAccountPath(TargetAccountPath); }
    QString SourceAccountDisplayName() const { return StripRoot(LocalizeAccountPath(SourceAccountPath)); }
    QString TargetAccountDisplayName() const { return StripRoot(LocalizeAccountPath(TargetAccountPath)); }
    QColor SourceAccountBrush() const { return GetBrushForAccountPath(SourceAccountPath); }
    QColor TargetAccountBrush() const { return GetBrushForAccountPath(TargetAccountPath); }

    QString ToString() const;

    // The entry of one row of a typed template read (GetTemplateRows).
    static TemplateViewModel FromRow(const TemplateTable &table, int index);

    // The type root (first segment, exact case) replaced by its localized name.
    static QString LocalizeAccountPath(const QString &path);
    // Everything after the first "."; a path without a dot unchanged.
    static QString StripRoot(const QString &path);
    static QColor GetBrushForAccountPath(const QString &path);
    static QString GetClassForAccountPath(const QString &path);
};

#pragma once

#include <QLocale>
#include <QMargins>
#include <QMetaType>
#include <QVariant>

// Indents a list entry by its depth in a tree: 16 pixels per level on the left.
// Only a 32-bit integer depth counts; anything else gives no indentation. One-way only.
class DepthToMarginConverter
{
public:
    QVariant Convert(const QVariant &value, QMetaType targetType = QMetaType(),
                     const QVariant &parameter = QVariant(), const QLocale &culture = QLocale()) const;
    // Throws NotImplementedError: the binding is one-way.
    QVariant ConvertBack(const QVariant &value, QMetaType targetType = QMetaType(),
                         const QVariant &parameter = QVariant(), const QLocale &culture = QLocale()) const;

    static QMargins MarginFor(const QVariant &value);
};

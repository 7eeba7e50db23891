#pragma once

#include <QLocale>
#include <QMetaType>
#include <QVariant>

// True while a value is present (an empty text counts as present). One-way only.
class IsNotNullConverter
{
public:
    QVariant Convert(const QVariant &value, QMetaType targetType = QMetaType(),
                     const QVariant &parameter = QVariant(), const QLocale &culture = QLocale()) const;
    // Throws NotImplementedError: the binding is one-way.
    QVariant ConvertBack(const QVariant &value, QMetaType targetType = QMetaType(),
                         const QVariant &parameter = QVariant(), const QLocale &culture = QLocale()) const;
};

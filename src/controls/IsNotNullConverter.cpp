#include "controls/IsNotNullConverter.h"

#include "controls/NotImplementedError.h"

QVariant IsNotNullConverter::Convert(const QVariant &value, QMetaType, const QVariant &,
                                     const QLocale &) const
{
    // A null text is still a value; only a missing value (invalid or a null pointer) is null.
    if (!value.isValid()) return false;
    if (value.metaType().flags() & QMetaType::IsPointer)
        return *static_cast<void *const *>(value.constData()) != nullptr;
    if (value.metaType() == QMetaType::fromType<std::nullptr_t>()) return false;
    return true;
}

QVariant IsNotNullConverter::ConvertBack(const QVariant &, QMetaType, const QVariant &, const QLocale &) const
{
    throw NotImplementedError();
}

/*
 * Announces property changes by name, with Set storing the value before it signals so that
 * listeners read the new one.
 */
#include "mvvm/ViewModelBase.h"

ViewModelBase::ViewModelBase(QObject *parent) : QObject(parent)
{
}

void ViewModelBase::Raise(const QString &name)
{
    emit propertyChanged(name);
}

void ViewModelBase::Raise(std::initializer_list<QString> names)
{
    for (const QString &name : names)
        emit propertyChanged(name);
}

bool ViewModelBase::Set(QString &field, const QString &value, const QString &name)
{
    // Qt treats null and empty strings as equal; the extra check makes a switch between them count
    // as a change.
    if (field == value && field.isNull() == value.isNull()) return false;
    field = value;
    emit propertyChanged(name);
    return true;
}

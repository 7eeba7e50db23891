#pragma once

#include <QObject>
#include <QString>

#include <initializer_list>

// Base of every view model: one change signal carrying the property's name.
class ViewModelBase : public QObject
{
    Q_OBJECT

public:
    explicit ViewModelBase(QObject *parent = nullptr);

    // Raises the change of computed properties (or raises again where a value is re-announced).
    void Raise(const QString &name);
    void Raise(std::initializer_list<QString> names);

signals:
    void propertyChanged(const QString &name);

protected:
    // Stores `value` and raises `name` only when it differs from the stored one.
    template <typename T>
    bool Set(T &field, const T &value, const QString &name)
    {
        if (field == value) return false;
        field = value;
        emit propertyChanged(name);
        return true;
    }

    // A null text and an empty one are different values (null means "use the default").
    bool Set(QString &field, const QString &value, const QString &name);
};

/*
 * Each change first appends the variable's present state to a list, and the destructor replays
 * that list backwards, so that repeated changes end at the state found first.
 */
#pragma once

#include <QByteArray>
#include <QList>

#include <optional>
#include <utility>

// Sets or unsets process environment variables and restores every touched one on destruction.
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment()
    {
        // After two calls of Set on one name the list holds the original and then the first new
        // value; the original must be written last.
        for (auto it = _saved.crbegin(); it != _saved.crend(); ++it) {
            if (it->second)
                qputenv(it->first.constData(), *it->second);
            else
                qunsetenv(it->first.constData());
        }
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

    void Set(const char *name, const QByteArray &value)
    {
        Save(name);
        qputenv(name, value);
    }
    void Unset(const char *name)
    {
        Save(name);
        qunsetenv(name);
    }

private:
    void Save(const char *name)
    {
        // nullopt marks an unset variable, as distinct from an empty one.
        _saved.append({QByteArray(name), qEnvironmentVariableIsSet(name)
                                             ? std::optional<QByteArray>(qgetenv(name))
                                             : std::nullopt});
    }
    QList<std::pair<QByteArray, std::optional<QByteArray>>> _saved;
};

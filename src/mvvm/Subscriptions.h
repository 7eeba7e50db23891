#pragma once

#include <QMetaObject>

#include <functional>
#include <vector>

// A set of subscriptions that end together: on Dispose or when the set is destroyed.
// Holds signal connections and arbitrary clean-up actions.
class Subscriptions
{
public:
    Subscriptions() = default;
    Subscriptions(const Subscriptions &) = delete;
    Subscriptions &operator=(const Subscriptions &) = delete;
    ~Subscriptions() { Dispose(); }

    void Add(const QMetaObject::Connection &connection);
    void Add(std::function<void()> dispose);
    // Ends every subscription; the set can be filled again afterwards.
    void Dispose();
    bool IsEmpty() const { return _connections.empty() && _disposers.empty(); }

private:
    std::vector<QMetaObject::Connection> _connections;
    std::vector<std::function<void()>> _disposers;
};

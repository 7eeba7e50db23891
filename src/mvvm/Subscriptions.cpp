/*
 * Ends the collected signal connections first, then runs the clean-up functions in the order they
 * were added.
 */
#include "mvvm/Subscriptions.h"

#include <QObject>

void Subscriptions::Add(const QMetaObject::Connection &connection)
{
    _connections.push_back(connection);
}

void Subscriptions::Add(std::function<void()> dispose)
{
    if (dispose) _disposers.push_back(std::move(dispose));
}

void Subscriptions::Dispose()
{
    // Moved out first, so a clean-up function that calls Add or Dispose meets empty lists, not
    // those being looped over.
    auto connections = std::move(_connections);
    auto disposers = std::move(_disposers);
    _connections.clear();
    _disposers.clear();
    for (const auto &connection : connections)
        QObject::disconnect(connection);
    for (const auto &dispose : disposers)
        dispose();
}

#pragma once

#include <utility>

class QAbstractItemModel;
class QObject;

// Watches an item model for the rules every model must keep (indexes, parents, row counts, the
// signals around inserts, removals, resets and layout changes) with Qt's model tester, for as
// long as the model lives. A broken rule fails the running test. Watching twice is harmless.
void WatchModelContract(QAbstractItemModel *model);
// The same for `owner` when it is a model and for every model among its descendants.
void WatchModelContracts(QObject *owner);

// A view model (or model) whose item models, made in its constructor, are watched from the start.
template <class Owner>
class Watched : public Owner
{
public:
    template <class... Args>
    explicit Watched(Args &&...args) : Owner(std::forward<Args>(args)...)
    {
        WatchModelContracts(this);
    }
};

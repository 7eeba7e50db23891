// The model watcher the item-model tests rely on: a model that breaks the item-model rules fails
// the test that uses it.
#include "support/ModelContract.h"

#include <QAbstractListModel>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// Says it has rows but hands out a parent for its top-level rows: a broken tree.
class BrokenModel : public QAbstractListModel
{
public:
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : 2;
    }
    QVariant data(const QModelIndex &, int) const override { return {}; }
    QModelIndex parent(const QModelIndex &child) const override
    {
        return child.isValid() ? createIndex(0, 0) : QModelIndex();
    }
};

class GoodModel : public QAbstractListModel
{
public:
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : 2;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return index.isValid() && role == Qt::DisplayRole ? QVariant(index.row()) : QVariant();
    }
};

} // namespace

TEST(ModelContractTest, ABrokenModelFailsTheTestAndAGoodOneDoesNot)
{
    EXPECT_NONFATAL_FAILURE(
        {
            BrokenModel broken;
            WatchModelContract(&broken);
        },
        "model contract");
    GoodModel good;
    WatchModelContract(&good);
    WatchModelContract(&good); // twice is harmless
}

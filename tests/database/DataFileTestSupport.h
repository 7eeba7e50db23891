#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/LocalizedException.h"
#include "database/SQLiteDatabaseConnector.h"
#include "database/SQLiteDatabaseCreator.h"
#include "support/FastKdf.h"
#include "support/TestFiles.h"

// Runs `action` and returns the key of the LocalizedException it throws (empty when it throws
// none, "<other>" for another exception).
inline QString ErrorKeyOf(const std::function<void()> &action, QString *message = nullptr)
{
    try {
        action();
    } catch (const LocalizedException &e) {
        if (message) *message = e.Message();
        return e.LocalizedMessageKey();
    } catch (const std::exception &e) {
        if (message) *message = QString::fromUtf8(e.what());
        return QStringLiteral("<other>");
    }
    return QString();
}

inline qint64 Scalar(SQLiteDatabaseConnector &connector, const QString &sql, const QVariantList &values = {})
{
    const auto table = connector.GetSQLQueryTable(sql, values);
    if (!table || table->RowCount() == 0) return -1;
    return table->Value(0, 0).toLongLong();
}

// A temp folder with helpers to create data files in it.
class DataFileTest : public ::testing::Test
{
protected:
    QString PathOf(const QString &name) const { return _dir.filePath(name); }
    std::shared_ptr<SQLiteDatabaseConnector> Create(const QString &name, const QString &password = QString())
    {
        return SQLiteDatabaseCreator().CreateDB(PathOf(name), password);
    }
    // enc.quorvell (password "right"), plain.quorvell and text.quorvell (100 bytes, no database),
    // for tables of open outcomes.
    void CreateSampleFiles()
    {
        Create(QStringLiteral("enc.quorvell"), QStringLiteral("right"));
        Create(QStringLiteral("plain.quorvell"));
        WriteAll(PathOf(QStringLiteral("text.quorvell")), QByteArray(100, 'x'));
    }
    // One row of such a table: the error key expected for a file and password ("" = opens).
    struct OpenCase
    {
        const char *file;
        const char *password;
        const char *key;
    };

    QTemporaryDir _dir;
};

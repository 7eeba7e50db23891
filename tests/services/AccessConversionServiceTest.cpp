/*
 * Pins down how the conversion service behaves where Access conversion is not supported. Path
 * helpers still compute names, but validating, converting and finalizing all return the same
 * failure, and the folder must look the same before and after. The remaining test fixes the flags
 * and texts of the result factories and two numeric exit codes.
 */
#include "services/AccessConversionService.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "database/DataFileTestSupport.h"
#include "services/ImporterExitCodes.h"

namespace {

// The three lists run in parallel, one position per directory entry. The defaulted comparison
// therefore notices a renamed, rewritten or merely touched file.
struct Snapshot
{
    QStringList names;
    QList<QByteArray> contents;
    QList<QDateTime> times;
    bool operator==(const Snapshot &) const = default;
};

Snapshot Take(const QString &folder)
{
    Snapshot snapshot;
    // Sorting by name makes two snapshots comparable by position, and hidden entries are included
    // so that a stray hidden file shows up too.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo &info : entries) {
        snapshot.names << info.fileName();
        snapshot.contents << ReadAll(info.filePath());
        snapshot.times << info.lastModified();
    }
    return snapshot;
}

TEST(AccessConversionServiceTest, EveryOperationFailsWithoutTouchingFiles)
{
    QTemporaryDir dir;
    const QString legacy = dir.filePath(QStringLiteral("Household.vesk"));
    const QString converted = dir.filePath(QStringLiteral("Household.quorvell"));
    const QString temp = dir.filePath(QStringLiteral("Household_converting.tmp"));
    // The length is given because the data contains zero bytes, which would end a plain C string
    // at once: 4 bytes, 15 characters and a closing zero make 20.
    WriteAll(legacy, QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20));
    // Gives CleanupTempFile something it could delete; the final comparison shows that it stays.
    WriteAll(temp, "left over");
    EXPECT_EQ(AccessConversionService::ConvertedPathFor(legacy), converted);
    EXPECT_EQ(AccessConversionService::TempOutputPathFor(legacy), temp);
    const Snapshot before = Take(dir.path());

    EXPECT_FALSE(AccessConversionService::IsSupported());
    EXPECT_FALSE(AccessConversionService::FindImporterPath().has_value());

    AccessConversionService service;
    std::vector<int> progress;
    const auto onProgress = [&](int percent) { progress.push_back(percent); };
    // Covers existing, empty and missing paths, both synchronous and asynchronous. The missing
    // file gets the same message as the others, so the platform answer comes before any complaint
    // about the path.
    const std::vector<ConversionResult> results = {
        service.ValidatePassword(legacy, QStringLiteral("pw")),
        service.ValidatePassword(QString(), QString()),
        service.ConvertWithProgress(legacy, QString(), onProgress),
        service.ConvertWithProgress(dir.filePath(QStringLiteral("missing.vesk")), QString(), onProgress),
        service.ValidatePasswordAsync(legacy, QString()).result(),
        service.ConvertWithProgressAsync(legacy, QStringLiteral("pw"), onProgress).result(),
        service.FinalizeConversion(temp, converted, QStringLiteral("pw")),
    };
    for (const ConversionResult &result : results) {
        EXPECT_FALSE(result.Success);
        EXPECT_EQ(result.ErrorMessage,
                  QStringLiteral("Access database conversion is only supported on Windows."));
        EXPECT_TRUE(result.ConvertedFilePath.isEmpty());
        // With neither flag set, a caller has no reason to ask for a password and try again.
        EXPECT_FALSE(result.PasswordRequired || result.InvalidPassword);
    }
    service.CleanupTempFile(temp);
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(Take(dir.path()) == before);
}

TEST(AccessConversionServiceTest, ResultFactoriesAndExitCodes)
{
    const ConversionResult needs = ConversionResult::NeedsPassword();
    EXPECT_TRUE(needs.PasswordRequired && !needs.Success);
    EXPECT_EQ(needs.ErrorMessage, QStringLiteral("Password required"));
    const ConversionResult wrong = ConversionResult::WrongPassword();
    EXPECT_TRUE(wrong.InvalidPassword && !wrong.Success);
    EXPECT_EQ(wrong.ErrorMessage, QStringLiteral("Invalid password"));
    const ConversionResult ok =
        ConversionResult::Succeeded(QStringLiteral("/x.quorvell"), QStringLiteral("pw"));
    EXPECT_TRUE(ok.Success);
    EXPECT_EQ(ok.ConvertedFilePath, QStringLiteral("/x.quorvell"));
    EXPECT_EQ(ok.Password, QStringLiteral("pw"));
    // The numbers themselves are fixed here, so reordering the enumerators fails the test.
    EXPECT_EQ(static_cast<int>(ImporterExitCodes::InvalidArguments), 6);
    EXPECT_EQ(static_cast<int>(ImporterExitCodes::ConversionError), 5);
}

} // namespace

#include "services/CsvFileReader.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include "core/General.h"
#include "core/LocalizedException.h"
#include "core/StringTables.h"

namespace {

void UseCulture(const QLocale &culture)
{
    QLocale::setDefault(culture);
    StringTables::LoadForCulture(culture);
    General::ClearResourceCache();
}

QString MessageOf(const QString &path)
{
    try {
        CsvFileReader::ReadBytes(path);
    } catch (const LocalizedException &e) {
        return e.Message();
    }
    return QString();
}

} // namespace

// A statement that cannot be opened is explained in the user's language: the reason comes from
// the string tables, not from the C library's English text.
TEST(CsvFileReaderTest, AnUnreadableFileIsExplainedInTheUsersLanguage)
{
    QTemporaryDir dir;
    QString denied;
    if (geteuid() == 0) {
        // Permission bits do not stop root; a write-only kernel setting does.
        denied = QStringLiteral("/proc/sys/vm/drop_caches");
        if (!QFileInfo(denied).isFile()) GTEST_SKIP() << "no file root may not read";
    } else {
        denied = dir.filePath(QStringLiteral("locked.csv"));
        QFile file(denied);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Date;Amount\n");
        file.close();
        ASSERT_TRUE(file.setPermissions(QFileDevice::WriteOwner));
    }
    struct Case
    {
        const char *Culture;
        const char16_t *Expected;
    };
    const Case cases[] = {
        {"en_US", u"The CSV file cannot be read: permission denied"},
        {"de_DE", u"Die CSV-Datei kann nicht gelesen werden: Zugriff verweigert"},
        {"fr_FR", u"Le fichier CSV ne peut pas être lu\u00a0: accès refusé"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Culture);
        UseCulture(QLocale(QString::fromLatin1(c.Culture)));
        EXPECT_EQ(MessageOf(denied), QString::fromUtf16(c.Expected));
    }
    UseCulture(QLocale(QLocale::English, QLocale::UnitedStates));
}

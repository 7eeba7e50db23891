/*
 * Checks how portal paths are recognised, and how a host path from an injected resolver or an
 * extended attribute becomes a canonical path for identity and a display path for the user.
 * Relative paths depend on the process's working directory and tracing on General's global mask
 * and handler, so the tests that change these put them back before they end.
 */
#include "core/DocumentPortalPathResolver.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/xattr.h>

#include "core/General.h"
#include "support/TestEnvironment.h"

namespace {

using Resolver = LinuxDocumentPortalPathResolver;

// The tests rely on no host-path attribute being readable here, so without an injected resolver
// this path stays its own identity.
const QString Portal = QStringLiteral("/run/user/1000/doc/Xy12Ab34/Household.quorvell");

// Collects trace lines of one category for the life of the object.
class TraceCapture
{
public:
    explicit TraceCapture(General::TraceMask mask) : _oldMask(General::GetTraceMask())
    {
        General::SetTraceMask(mask);
        General::SetTraceOutputHandler([this](const QString &line) { lines.append(line); });
    }
    ~TraceCapture()
    {
        // The handler captures this and appends to lines, so it is removed before the list goes
        // away.
        General::SetTraceOutputHandler({});
        General::SetTraceMask(_oldMask);
    }
    QStringList lines;

private:
    std::uint32_t _oldMask;
};

// Sets the portal's host-path attribute on a file; false where the file system has no user attributes.
bool SetHostAttribute(const QString &file, const QByteArray &value)
{
    // setxattr takes the file name as bytes, so the name is encoded the way Qt encodes it for the
    // file system.
    const QByteArray path = QFile::encodeName(file);
    // Flags of 0 let the call create the attribute or replace an existing one.
    return ::setxattr(path.constData(), Resolver::HostPathAttributeName, value.constData(), value.size(),
                      0) == 0;
}

} // namespace

TEST(DocumentPortalPathTest, RecognisesPortalPathsAndTheirDocumentIds)
{
    // Looking like a portal path and having an id are separate answers: the bare doc folder and a
    // by-app path that ends at the app name give true but no id. Under by-app the id is the
    // segment after the app name. The prefix must match whole segments from the start, with letter
    // case, so docs and /RUN fail, while backslashes count as separators.
    const struct
    {
        QString path;
        bool looksLikePortal;
        std::optional<QString> id;
    } cases[] = {
        {Portal, true, QStringLiteral("Xy12Ab34")},
        {QStringLiteral("/run/user/1000/doc/by-app/some-app/Xy12Ab34/Household.quorvell"), true,
         QStringLiteral("Xy12Ab34")},
        {QStringLiteral("/run/user/1000/doc/by-app/some-app"), true, std::nullopt},
        {QStringLiteral("/run/user/1000/doc/"), true, std::nullopt},
        {QStringLiteral("\\run\\user\\1000\\doc\\Xy12Ab34\\Household.quorvell"), true,
         QStringLiteral("Xy12Ab34")},
        {QStringLiteral("/run/user/1000/docs/x"), false, std::nullopt},
        {QStringLiteral("/RUN/user/1000/doc/x"), false, std::nullopt},
        {QStringLiteral("/home/u/run/user/1000/doc/x"), false, std::nullopt},
        {QStringLiteral("/run/user/"), false, std::nullopt},
        {QString(), false, std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Resolver::LooksLikeDocumentPortalPath(c.path), c.looksLikePortal) << c.path.toStdString();
        EXPECT_EQ(Resolver::TryGetDocumentPortalDocumentId(c.path), c.id) << c.path.toStdString();
    }
}

TEST(DocumentPortalPathTest, GivesCanonicalAndDisplayForms)
{
    ScopedTempHome home;
    const QString oldCwd = QDir::currentPath();
    // Relative inputs are made absolute against the working directory, so it must be the folder
    // that the expected values are built from.
    QDir::setCurrent(home.path());
    // Covers three answers: a path that still needs cleaning, a blank one and a null one. The
    // blank answer must count as no answer, so blankPortal keeps its own path.
    const HostPathResolver injected = [](const QString &path) {
        if (path == Portal) return QStringLiteral("/home/anna/./Household.quorvell");
        if (path.endsWith(QStringLiteral("blank.quorvell"))) return QStringLiteral("  ");
        return QString();
    };
    const QString blankPortal = QStringLiteral("/run/user/1000/doc/Q/blank.quorvell");
    // The canonical form is absolute and cleaned, while the display form keeps the text as given:
    // sub/../data.quorvell becomes data.quorvell under home but is still shown with its dots. A
    // backslash in a path outside the portal is an ordinary file name character and must survive
    // in both forms. Empty and blank inputs come back unchanged.
    const struct
    {
        QString path;
        HostPathResolver resolver;
        QString canonical;
        QString display;
    } cases[] = {
        // Without an attribute a portal path is its own identity and shows its file name.
        {Portal, {}, Portal, QStringLiteral("Household.quorvell")},
        {Portal, injected, QStringLiteral("/home/anna/Household.quorvell"),
         QStringLiteral("/home/anna/./Household.quorvell")},
        {blankPortal, injected, blankPortal, QStringLiteral("blank.quorvell")},
        {QStringLiteral("sub/../data.quorvell"),
         {},
         home.filePath(QStringLiteral("data.quorvell")),
         QStringLiteral("sub/../data.quorvell")},
        {QStringLiteral("a\\b.quorvell"),
         {},
         home.filePath(QStringLiteral("a\\b.quorvell")),
         QStringLiteral("a\\b.quorvell")},
        {Portal, [](const QString &) { return QStringLiteral("/home/anna/a\\b.quorvell"); },
         QStringLiteral("/home/anna/a\\b.quorvell"), QStringLiteral("/home/anna/a\\b.quorvell")},
        {QStringLiteral("/data//x.quorvell"),
         {},
         QStringLiteral("/data/x.quorvell"),
         QStringLiteral("/data//x.quorvell")},
        {QStringLiteral(""), {}, QStringLiteral(""), QStringLiteral("")},
        {QStringLiteral("   "), injected, QStringLiteral("   "), QStringLiteral("   ")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Resolver::GetCanonicalPath(c.path, c.resolver), c.canonical) << c.path.toStdString();
        EXPECT_EQ(Resolver::GetDisplayPath(c.path, c.resolver), c.display) << c.path.toStdString();
    }
    // Leaves the temporary folder before home goes out of scope; the checks above are all EXPECT,
    // so a failed one still reaches this line.
    QDir::setCurrent(oldCwd);
}

TEST(DocumentPortalPathTest, ComparesNormalFormsWithLetterCase)
{
    ScopedTempHome home;
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(home.path());
    EXPECT_TRUE(
        Resolver::PathEquals(QStringLiteral("a.quorvell"), home.filePath(QStringLiteral("a.quorvell"))));
    EXPECT_TRUE(Resolver::PathEquals(QStringLiteral("/x/./y/../a"), QStringLiteral("/x/a")));
    EXPECT_FALSE(Resolver::PathEquals(QStringLiteral("/x/a"), QStringLiteral("/x/A")));
    // Two null paths are equal, but a null path does not match a real one.
    EXPECT_TRUE(Resolver::PathEquals(QString(), QString()));
    EXPECT_FALSE(Resolver::PathEquals(QString(), QStringLiteral("/x")));
    // A path with an embedded NUL cannot name a file, so it is returned unchanged instead of being
    // made absolute.
    EXPECT_EQ(Resolver::NormalizePath(QStringLiteral("bad") + QChar(u'\0')),
              QStringLiteral("bad") + QChar(u'\0'));
    QDir::setCurrent(oldCwd);
}

TEST(DocumentPortalPathTest, ReadsTheHostPathFromTheExtendedAttribute)
{
    ScopedTempHome home;
    const QString file = home.filePath(QStringLiteral("Household.quorvell"));
    // The temporary QFile closes at the end of the statement and leaves an empty file behind.
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_FALSE(Resolver::TryGetHostPathFromExtendedAttribute(file).has_value());
    // The 33 bytes are 31 bytes of path, the written NUL and the literal's own terminator; the
    // expected result contains neither NUL.
    if (!SetHostAttribute(file, QByteArray("/home/anna/Haushalt \xC3\xA4.quorvell\0", 33)))
        GTEST_SKIP() << "no user extended attributes here (errno " << errno << ")";
    EXPECT_EQ(Resolver::TryGetHostPathFromExtendedAttribute(file),
              QString::fromUtf8("/home/anna/Haushalt \xC3\xA4.quorvell"));
    EXPECT_FALSE(
        Resolver::TryGetHostPathFromExtendedAttribute(home.filePath(QStringLiteral("missing"))).has_value());
}

TEST(DocumentPortalPathTest, TracesUnderThePortalCategoryOnly)
{
    {
        // This capture needs its own block: if it outlived the creation of the next one, its
        // destructor would clear the handler that the next one had set.
        TraceCapture off(General::TraceMask::DebugTrace);
        Resolver::GetCanonicalPath(Portal);
        EXPECT_TRUE(off.lines.isEmpty());
    }
    TraceCapture trace(General::TraceMask::PortalPath);
    Resolver::GetCanonicalPath(Portal);
    // The lines are indexed below, so a wrong count must end the test. The three are the failed
    // lookup, the fallback to the portal path and the summary.
    ASSERT_EQ(trace.lines.size(), 3);
    EXPECT_TRUE(
        trace.lines[0].startsWith(QStringLiteral("Trace: [PortalPath] xattr lookup returned no data for "
                                                 "accessPath='") +
                                  Portal + QStringLiteral("', size=-1, errno=")));
    EXPECT_EQ(trace.lines[1],
              QStringLiteral("Trace: [PortalPath] Using portal access path as internal identity "
                             "because host path resolution was unavailable for '") +
                  Portal + QStringLiteral("'"));
    // Only the start is compared, because the elapsed time and the thread differ between runs.
    EXPECT_TRUE(
        trace.lines[2].startsWith(QStringLiteral("Trace: [PortalPath] Resolve completed accessPath='") +
                                  Portal + QStringLiteral("', documentId='Xy12Ab34', canonicalPath='") +
                                  Portal + QStringLiteral("', changed=False, elapsedMs=")));
    EXPECT_TRUE(trace.lines[2].contains(QStringLiteral(", callerUiThread=True, callerThread=")));

    trace.lines.clear();
    // The %1 must come through as plain text; a message built with chained QString::arg calls
    // could take it for a placeholder.
    Resolver::GetCanonicalPath(Portal, [](const QString &) { return QStringLiteral("/home/%1/x"); });
    // Comparing the whole list also proves that an injected answer writes neither a lookup line
    // nor a summary.
    EXPECT_EQ(trace.lines,
              QStringList{QStringLiteral("Trace: [PortalPath] Injected resolver mapped accessPath='") +
                          Portal + QStringLiteral("' to canonicalPath='/home/%1/x'")});
}

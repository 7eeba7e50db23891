/*
 * Runs the two panels without a window or a browser: commands are executed directly and the
 * outcome is read from signals, from a substituted URL opener or from a substituted dialog host.
 * An opener is a callable that receives the address and returns whether it could be opened. Some
 * cases change the default locale or the dialog host, both shared by the whole process.
 * Destructors put them back, so an ASSERT that leaves a test early does not carry the change into
 * the next one.
 */
#include <QLocale>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "core/OverlayDialogHelper.h"
#include "core/StringTables.h"
#include "dialogs/AboutPanelViewModel.h"
#include "dialogs/DisclaimerPanelViewModel.h"
#include "support/NullDialogHost.h"

namespace {

// Stands in for the browser; restores the English culture the cases change.
class OpenedAddresses
{
public:
    ~OpenedAddresses() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // The returned callable keeps a pointer to this object, so the object must outlive every view
    // model that was given the opener. Returning true reports each address as opened.
    DisclaimerPanelViewModel::UrlOpener Opener()
    {
        return [this](const QUrl &url) {
            Urls.append(url);
            return true;
        };
    }
    // Filled in call order, so last() is the address of the newest request.
    QList<QUrl> Urls;
};

} // namespace

TEST(AboutPanel, VersionDropsBuildMetadata)
{
    // The text is cut at the first plus sign: "1.0+a+b" gives "1.0", not "1.0+a". A text that
    // begins with a plus leaves an empty string, while an absent text gives "unknown".
    const struct
    {
        std::optional<QString> text;
        const char *shown;
    } cases[] = {
        {QStringLiteral("2.4.0+5f3a9c1"), "2.4.0"},
        {QStringLiteral("2.4.0"), "2.4.0"},
        {QStringLiteral("1.0+a+b"), "1.0"},
        {QStringLiteral("+abc"), ""},
        {std::nullopt, "unknown"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(AboutPanelViewModel::VersionFromInformational(c.text), QString::fromLatin1(c.shown));
    }
}

TEST(AboutPanel, OkAndCancelBothCompleteWithTrue)
{
    AboutPanelViewModel vm;
    // The spy records only emissions after its construction, so it must exist before the commands
    // run.
    QSignalSpy spy(&vm, &AboutPanelViewModel::Completed);
    vm.OkCommand()->Execute();
    vm.CancelCommand()->Execute();
    ASSERT_EQ(spy.size(), 2);
    EXPECT_TRUE(spy[0][0].toBool());
    // The second emission comes from Cancel. There is nothing to refuse in this panel, so closing
    // it either way counts as true.
    EXPECT_TRUE(spy[1][0].toBool());
}

// Without a browser the links open nothing: each says so, with its address, in the message panel.
TEST(AboutPanel, ALinkThatCannotBeOpenedSaysSo)
{
    struct WarningHost : NullDialogHost
    {
        // Registering in the constructor and passing nullptr in the destructor ties the
        // registration to the local object, so the helper is not left with the address of a dead
        // host.
        WarningHost() { OverlayDialogHelper::SetHost(this); }
        ~WarningHost() override { OverlayDialogHelper::SetHost(nullptr); }
        void ShowWarningMessage(const QString &message, const QString &) override { Warnings << message; }
        QStringList Warnings;
    } host;
    bool opens = false;
    // The opener reads the flag by reference at each call, so one view model can be taken through
    // both failure and success.
    AboutPanelViewModel about(nullptr, [&opens](const QUrl &) { return opens; });
    const struct
    {
        const char *name;
        Command *command;
        QUrl address;
    } links[] = {
        {"website", about.WebsiteCommand(), DisclaimerPanelViewModel::WebsiteAddress()},
        {"privacy", about.PrivacyPolicyCommand(), DisclaimerPanelViewModel::PrivacyPolicyAddress("en")},
    };
    for (const auto &link : links) {
        SCOPED_TRACE(link.name);
        host.Warnings.clear();
        opens = false;
        link.command->Execute();
        ASSERT_EQ(host.Warnings.size(), 1);
        EXPECT_TRUE(host.Warnings[0].contains(link.address.toDisplayString()))
            << host.Warnings[0].toStdString();
        // The same link now succeeds. The list is not cleared in between, so a count still at 1
        // means that the second click added no message.
        opens = true;
        link.command->Execute();
        EXPECT_EQ(host.Warnings.size(), 1) << "an opened link says nothing";
    }
}

TEST(TermsPanel, PrivacyPageFollowsTheLanguage)
{
    OpenedAddresses opened;
    // German and French have a page of their own; Spanish has none and falls back to the English
    // one.
    const struct
    {
        QLocale culture;
        const char *folder;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "/de/privacy.html"},
        {QLocale(QLocale::French, QLocale::France), "/fr/privacy.html"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "/en/privacy.html"},
        {QLocale(QLocale::Spanish, QLocale::Spain), "/en/privacy.html"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        // Set before the view model is built, so the case holds whether the culture is read at
        // construction or at the click.
        QLocale::setDefault(c.culture);
        DisclaimerPanelViewModel vm(nullptr, opened.Opener());
        vm.PrivacyPolicyCommand()->Execute();
        ASSERT_FALSE(opened.Urls.isEmpty());
        EXPECT_EQ(opened.Urls.last().scheme(), QStringLiteral("https"));
        // Only the end of the path is compared, which leaves the host and any parent folders free
        // to change.
        EXPECT_TRUE(opened.Urls.last().path().endsWith(QString::fromLatin1(c.folder)));
    }
    // The locale is still the Spanish one from the last case; the website address carries no
    // language folder, so its path is just "/".
    AboutPanelViewModel about(nullptr, opened.Opener());
    about.WebsiteCommand()->Execute();
    EXPECT_EQ(opened.Urls.last(), DisclaimerPanelViewModel::WebsiteAddress());
    EXPECT_EQ(opened.Urls.last().path(), QStringLiteral("/"));
}

TEST(TermsPanel, OnlyWebAddressesAreOpened)
{
    OpenedAddresses opened;
    const struct
    {
        const char *address;
        bool opens;
    } cases[] = {
        {"https://quorvell.org/en/privacy.html", true},
        {"http://quorvell.org/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://quorvell.org/", false},
        {"https:///no-host", false},
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        opened.Urls.clear();
        EXPECT_EQ(
            DisclaimerPanelViewModel::OpenWebAddress(QUrl(QString::fromLatin1(c.address)), opened.Opener()),
            c.opens);
        // The return value alone is not enough: a refused address must also never reach the
        // opener, so its list stays empty.
        EXPECT_EQ(opened.Urls.size(), c.opens ? 1 : 0);
    }
}

TEST(TermsPanel, AnswersAndTheShowPredicate)
{
    DisclaimerPanelViewModel vm;
    QSignalSpy spy(&vm, &DisclaimerPanelViewModel::Completed);
    vm.AcceptCommand()->Execute();
    vm.DeclineCommand()->Execute();
    ASSERT_EQ(spy.size(), 2);
    EXPECT_TRUE(spy[0][0].toBool());
    EXPECT_FALSE(spy[1][0].toBool());
    // Pins the current number, so raising the constant means changing this line too.
    EXPECT_EQ(DisclaimerPanelViewModel::CurrentDisclaimerVersion, 1);
}

TEST(TermsPanel, PrivacyStatementIsTrueOfTheProgram)
{
    // Encryption only with a password; the update check only reports a newer release.
    const struct
    {
        const char *language, *encryption, *noDownload;
    } cases[] = {
        {"en", "only if you set a password", "nothing is downloaded"},
        {"de", "nur verschlüsselt, wenn Sie ein Passwort", "nichts heruntergeladen"},
        {"fr", "que si vous lui attribuez un mot de passe", "rien n'est téléchargé"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        // The table is read by language code, so the application language need not be switched for
        // each case.
        const QString text = StringTables::ReadTable(QString::fromLatin1(c.language))
                                 .value(QStringLiteral("DisclaimerPrivacy"));
        // The fragments hold letters outside ASCII, such as the "ü" in "verschlüsselt". Read as
        // Latin-1, each would turn into two characters and never match.
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.encryption)));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.noDownload)));
    }
}

/*
 * Checks the password prompt in its two modes. The plain prompt answers with one password through
 * Completed; the conversion prompt answers OK with the old and the new password through
 * ConversionCompleted, but still cancels through Completed. Null and empty strings mean different
 * things: a null answer is a cancel and a null new password leaves the file unprotected. QString
 * compares the two as equal, so the tests ask isNull() as well.
 */
#include "dialogs/PasswordInputPanelViewModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Keeps every emission in order, so a test can also show that a signal was not raised.
struct Answers
{
    QList<QString> completed;
    QList<QPair<QString, QString>> conversions;
};

// Takes ownership of the raw pointer the factories return. The connections hold a reference to the
// answers, so these must be declared before the view model and outlive it.
std::unique_ptr<PasswordInputPanelViewModel> Watch(PasswordInputPanelViewModel *vm, Answers &answers)
{
    QObject::connect(vm, &PasswordInputPanelViewModel::Completed,
                     [&answers](const QString &p) { answers.completed.append(p); });
    QObject::connect(vm, &PasswordInputPanelViewModel::ConversionCompleted,
                     [&answers](const QString &p, const QString &n) {
                         answers.conversions.append({p, n});
                     });
    return std::unique_ptr<PasswordInputPanelViewModel>(vm);
}

} // namespace

TEST(PasswordPrompt, PlainModeOkPassesTheTextAndCancelPassesNothing)
{
    Answers a;
    auto vm =
        Watch(PasswordInputPanelViewModel::CreateForEncryptedDatabase("/data/Home/Budget.quorvell", ""), a);
    EXPECT_TRUE(vm->Message().contains(QStringLiteral("Budget.quorvell")));
    // The prompt names the file only and leaves its folder out.
    EXPECT_FALSE(vm->Message().contains(QStringLiteral("/data/Home")));
    EXPECT_FALSE(vm->HasError());

    vm->OKCommand()->Execute();
    ASSERT_EQ(a.completed.size(), 1);
    EXPECT_FALSE(a.completed[0].isNull()) << "an empty box is an empty password, not a cancel";
    // This comparison would hold for a null string too, so the isNull() check before it is the one
    // that tells OK from Cancel.
    EXPECT_EQ(a.completed[0], QString());

    vm->CancelCommand()->Execute();
    ASSERT_EQ(a.completed.size(), 2);
    EXPECT_TRUE(a.completed[1].isNull());
    EXPECT_TRUE(a.conversions.isEmpty());
}

TEST(PasswordPrompt, ErrorShownAtOnceAndClearedByTyping)
{
    // Each box gets its own view model, because the first typing already clears the error. All
    // three must clear it, even in plain mode, where the new password fields are hidden.
    for (int box = 0; box < 3; ++box) {
        SCOPED_TRACE(box);
        std::unique_ptr<PasswordInputPanelViewModel> vm(
            PasswordInputPanelViewModel::CreateForEncryptedDatabase("x.quorvell", "Invalid password."));
        EXPECT_TRUE(vm->HasError());
        EXPECT_EQ(vm->ErrorMessage(), QStringLiteral("Invalid password."));
        // Created once the error is set, so a HasError notification found here must come from the
        // typing.
        QSignalSpy changes(vm.get(), &ViewModelBase::propertyChanged);
        if (box == 0)
            vm->SetPassword("s");
        else if (box == 1)
            vm->SetNewPassword("s");
        else
            vm->SetConfirmPassword("s");
        EXPECT_FALSE(vm->HasError());
        bool hasErrorRaised = false;
        for (const auto &args : changes)
            hasErrorRaised |= args.at(0).toString() == QLatin1String("HasError");
        EXPECT_TRUE(hasErrorRaised);
    }
}

TEST(PasswordPrompt, ConversionModeDecidesTheNewFilesPassword)
{
    struct Case
    {
        const char *name;
        bool keep;
        const char *newPassword;
        const char *confirm;
        bool raised;
        QString expectedNew; // null: unprotected
    };
    // Keeping the password ignores both new boxes, so "legacy" is passed twice. An empty new
    // password means none, even if something stands in the confirmation. "Secret" against "secret"
    // is a mismatch: nothing is raised and an error shows.
    const Case cases[] = {
        {"keep the legacy password", true, "ignored", "other", true, QStringLiteral("legacy")},
        {"new password confirmed", false, "n3w", "n3w", true, QStringLiteral("n3w")},
        {"no new password", false, "", "something", true, QString()},
        {"mismatch in letter case", false, "Secret", "secret", false, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Answers a;
        auto vm =
            Watch(PasswordInputPanelViewModel::CreateForAccessConversionWithOptions("/x/Old.vesk", ""), a);
        EXPECT_TRUE(vm->ShowApplyExistingPasswordOption());
        // Keeping the existing password is the default, so the new fields appear only once it is
        // switched off.
        EXPECT_FALSE(vm->ShowNewPasswordFields());
        vm->SetPassword("legacy");
        vm->SetApplyExistingPassword(c.keep);
        EXPECT_EQ(vm->ShowNewPasswordFields(), !c.keep);
        vm->SetNewPassword(c.newPassword);
        vm->SetConfirmPassword(c.confirm);
        vm->OKCommand()->Execute();
        EXPECT_TRUE(a.completed.isEmpty());
        // Stops a case without the expected emission before the list is indexed below.
        ASSERT_EQ(a.conversions.size(), c.raised ? 1 : 0);
        if (c.raised) {
            EXPECT_EQ(a.conversions[0].first, QStringLiteral("legacy"));
            EXPECT_EQ(a.conversions[0].second, c.expectedNew);
            // An empty string in place of null would pass the comparison above, yet it would not
            // mean an unprotected file.
            EXPECT_EQ(a.conversions[0].second.isNull(), c.expectedNew.isNull());
        } else {
            EXPECT_TRUE(vm->HasError());
        }
    }
}

TEST(PasswordPrompt, CancelNeverStartsAConversion)
{
    Answers a;
    auto vm = Watch(PasswordInputPanelViewModel::CreateForAccessConversionWithOptions("/x/Old.vesk", ""), a);
    vm->SetPassword("typed");
    // A typed password must not count as an answer: cancelling still gives null.
    vm->CancelCommand()->Execute();
    EXPECT_TRUE(a.conversions.isEmpty());
    ASSERT_EQ(a.completed.size(), 1);
    EXPECT_TRUE(a.completed[0].isNull());
}

TEST(PasswordPrompt, KeepPasswordSwitchOnlyTogglesFieldsInConversionMode)
{
    std::unique_ptr<PasswordInputPanelViewModel> plain(
        PasswordInputPanelViewModel::CreateForEncryptedDatabase("a.quorvell", ""));
    // Switching the option off reveals the new password fields in conversion mode; the plain
    // prompt has none to show.
    plain->SetApplyExistingPassword(false);
    EXPECT_FALSE(plain->ShowNewPasswordFields());
}

/*
 * Follows an error whose registered display refuses it: BrokenDisplay returns false, so the text
 * has to appear in a QMessageBox. The callback may run only once that box is dismissed. Display
 * and fallback are registered globally, and the display is a local object, so both are withdrawn
 * before the test ends.
 */
#include "controls/MessageBoxFallback.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/IErrorDisplay.h"
#include "core/LocalizedException.h"
#include "support/TestEnvironment.h"

namespace {

class BrokenDisplay : public IErrorDisplay
{
public:
    bool ShowErrorDialog(const QString &, const QString &) override { return false; }
};

QMessageBox *OpenBox()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) return box;
    return nullptr;
}

} // namespace

TEST(MessageBoxFallback, ShowsWhatTheMainWindowCannotAndReportsTheDismissal)
{
    BrokenDisplay display;
    LocalizedException::SetErrorDisplay(&display);
    MessageBoxFallback::Register();
    bool done = false;
    const std::runtime_error e("disk full");
    // Has to return while the box is open, since the click comes later on this same thread.
    LocalizedException::ShowError(&e, nullptr, QStringLiteral("ErrorDialogTitle"), [&] { done = true; });
    QMessageBox *box = OpenBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("disk full"));
    EXPECT_FALSE(done);
    box->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(WaitUntil([&] { return done; }));
    MessageBoxFallback::Unregister();
    LocalizedException::SetErrorDisplay(nullptr);
}

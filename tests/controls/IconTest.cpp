/*
 * Renders the vector icons, the account icons and the application logo into off-screen images and
 * judges them by counting or probing pixels, so no reference picture is needed. CountColour and
 * CountInk do the counting, and the table of icon names drives the sweeps over the whole set. The
 * path parser is checked by bounding boxes and by points inside or outside a shape, the two value
 * converters by their results for integers, other types and nulls. The tests share nothing but the
 * constant table and the two helpers.
 */
#include <QImage>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <stdexcept>

#include "controls/AccountTypeIcon.h"
#include "controls/AppIcon.h"
#include "controls/DepthToMarginConverter.h"
#include "controls/IsNotNullConverter.h"
#include "controls/SvgPath.h"
#include "controls/VectorIcon.h"
#include "services/AccountViewModel.h"

namespace {

// The order counts as well as the names: one test compares this list element by element with
// VectorIcon::Names(), so a new icon has to be added here at the same position.
const char *const Icons[] = {
    "AccountIcon",    "AddIcon",        "ApplyTemplateIcon", "DeleteIcon",          "DeltaTotalIcon",
    "EditIcon",       "EvaluationIcon", "FilterIcon",        "ImportIcon",          "ImportRulesIcon",
    "InfoCircleIcon", "InfoIcon",       "MenuIcon",          "MonthlyOverviewIcon", "MoreIcon",
    "MoveDownIcon",   "MoveUpIcon",     "OwnBalanceIcon",    "ResetIcon",           "ResetSortOrderIcon",
    "SettingsIcon",   "TemplateIcon",   "TransactionIcon",
};

// Pixels that are (nearly) fully the given colour, and pixels with any ink at all.
int CountColour(const QImage &image, QColor colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The alpha bound leaves out antialiased edge pixels, and each channel may be off by
            // at most 2: for a green of 0x66 (102) the values 100 to 104 pass.
            if (c.alpha() >= 250 && std::abs(c.red() - colour.red()) < 3 &&
                std::abs(c.green() - colour.green()) < 3 && std::abs(c.blue() - colour.blue()) < 3)
                ++n;
        }
    return n;
}

int CountInk(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y).alpha() > 0;
    return n;
}

} // namespace

TEST(VectorIcons, EveryIconPaintsInItsFillAtEveryHostSize)
{
    // Red and blue differ, so an icon painted with swapped channels would not be counted.
    const QColor fill(0x00, 0x66, 0xAA);
    for (const char *name : Icons) {
        VectorIcon widget(QString::fromLatin1(name));
        widget.SetFill(fill);
        for (int size : {16, 18, 20, 22, 24}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(size));
            const QImage image = widget.ToImage(QSize(size, size));
            // Thin strokes are mostly antialiased at 16 pixels, hence the low bound for full
            // colour. The ink bound grows with the box: at 24 pixels, more than 24 of the 576
            // pixels must be touched.
            EXPECT_GT(CountColour(image, fill), 3);
            EXPECT_GT(CountInk(image), size);
        }
    }
}

TEST(VectorIcons, WithoutFillOnlyResetIconAndTheRingOfTheDotPaint)
{
    for (const char *iconName : Icons) {
        SCOPED_TRACE(iconName);
        const VectorIcon widget(QString::fromLatin1(iconName));
        const QImage image = widget.ToImage(QSize(24, 24));
        const std::string name = iconName;
        if (name == "ResetIcon") {
            EXPECT_GT(CountColour(image, Qt::black), 10);
        } else if (name == "OwnBalanceIcon") {
            // The sum is above zero as soon as one pixel has ink of whatever colour; the next line
            // then rules out solid black.
            EXPECT_GT(CountColour(image, Qt::white) + CountInk(image), 0);
            EXPECT_EQ(CountColour(image, Qt::black), 0);
        } else {
            EXPECT_EQ(CountInk(image), 0);
        }
    }
}

TEST(VectorIcons, TheSetIsKnownByNameAndAnUnknownNamePaintsNothing)
{
    QStringList expected;
    for (const char *name : Icons)
        expected << QString::fromLatin1(name);
    EXPECT_EQ(VectorIcon::Names(), expected);
    VectorIcon unknown("NoSuchIcon");
    // Set so that the blank image is due to the unknown name and not to a missing fill.
    unknown.SetFill(QColor(Qt::red));
    EXPECT_FALSE(unknown.IsKnown());
    EXPECT_EQ(CountInk(unknown.ToImage(QSize(24, 24))), 0);
}

TEST(VectorIcons, ChangingFillRepaintsAndEmptyFillClears)
{
    VectorIcon icon("AddIcon");
    icon.SetFill(QColor(Qt::red));
    EXPECT_GT(CountColour(icon.ToImage(QSize(24, 24)), Qt::red), 20);
    icon.SetFill(QColor(Qt::green));
    const QImage green = icon.ToImage(QSize(24, 24));
    EXPECT_EQ(CountColour(green, Qt::red), 0);
    EXPECT_GT(CountColour(green, Qt::green), 20);
    // A default QBrush has the style NoBrush. The icon was green just before, so ink left over
    // from the last fill would show up here.
    icon.SetFill(QBrush());
    EXPECT_EQ(CountInk(icon.ToImage(QSize(24, 24))), 0);
}

TEST(VectorIcons, ScalingAndPlacementFollowEachKind)
{
    // The plus (14 units square) fills the height of a 24 x 16 box, centred: columns 4..19 only.
    VectorIcon add("AddIcon");
    add.SetFill(QColor(Qt::black));
    // The scale is 16 / 14 both ways, which makes the plus 16 pixels wide and leaves (24 - 16) / 2
    // = 4 blank columns on either side.
    const QImage wide = add.ToImage(QSize(24, 16));
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(wide.pixelColor(1, y).alpha(), 0);
        EXPECT_EQ(wide.pixelColor(22, y).alpha(), 0);
    }
    EXPECT_GT(wide.pixelColor(12, 1).alpha(), 200); // top of the vertical bar
    EXPECT_GT(wide.pixelColor(4, 8).alpha(), 100);  // left end of the bar across
    EXPECT_GT(wide.pixelColor(19, 8).alpha(), 100); // right end

    // The move triangles are drawn at their own coordinates: in a 16-pixel box the point of the
    // down triangle (12, 18) falls outside, and its top edge starts at row 6.
    VectorIcon down("MoveDownIcon");
    down.SetFill(QColor(Qt::black));
    const QImage small = down.ToImage(QSize(16, 16));
    // Row 5 must be blank and row 7 solid, which pins the top edge near row 6. Scaling by 16 / 24
    // would have moved that edge up to row 4.
    EXPECT_EQ(small.pixelColor(8, 5).alpha(), 0);
    EXPECT_GT(small.pixelColor(10, 7).alpha(), 200);

    // The reset arrow keeps its 24-unit drawing in a 20-unit box: the canvas is centred, so the
    // arc's right end (20, 12) lands at column 18.
    const VectorIcon reset("ResetIcon");
    const QImage twenty = reset.ToImage(QSize(20, 20));
    // Centring 24 units in 20 pixels shifts the drawing by (20 - 24) / 2 = -2, so the point (20,
    // 12) is found at (18, 10).
    EXPECT_GT(twenty.pixelColor(18, 10).alpha(), 100);
}

TEST(AccountTypeIcons, EachTypeHasTheAccountSymbolInItsColourDrawnOnce)
{
    for (AccountTyp type : {AccountTyp::Asset, AccountTyp::Income, AccountTyp::Expense}) {
        SCOPED_TRACE(static_cast<int>(type));
        // Kept as a reference, because the checks below compare addresses: an equal copy would not
        // pass.
        const QIcon &icon = AccountTypeIcon::ForType(type);
        const QImage image = icon.pixmap(QSize(16, 16)).toImage();
        EXPECT_GT(CountColour(image, AccountViewModel::BrushOf(type)), 10);
        // Cached: every cell of a long list shares one icon.
        EXPECT_EQ(&AccountTypeIcon::ForType(type), &icon);
        EXPECT_EQ(&AccountTypeIcon::ForBrush(AccountViewModel::BrushOf(type)), &icon);
    }
    // Copies of a QIcon share their cache key, so different keys show that the two types do not
    // hold the same icon data.
    EXPECT_NE(AccountTypeIcon::ForType(AccountTyp::Income).cacheKey(),
              AccountTypeIcon::ForType(AccountTyp::Expense).cacheKey());
}

TEST(SvgPath, ReadsCompactNumbersAndArcFlags)
{
    struct Case
    {
        const char *Data;
        QRectF Bounds;
    };
    // In the first case the pen goes from x = 1 to 2.1, back to 1.6 and down by 2, giving the
    // width 1.1. In the relative move case, closing returns the pen to (0, 0), so the inner square
    // starts at (2, 2); from (0, 10) it would stretch the box to y = 14. In the S case the first
    // control point is mirrored to (10, -10), and each curve peaks at 3/4 of 10, so y runs from
    // -7.5 to 7.5.
    const Case cases[] = {
        {"M1 1h1.1-.5v2", QRectF(1, 1, 1.1, 2)},              // "1.1-.5" is two numbers
        {"M0 0L.5.5", QRectF(0, 0, 0.5, 0.5)},                // ".5.5" is two numbers
        {"M0 0a1 1 0 012 0", QRectF(0, -1, 2, 1)},            // flags 0 and 1, then 2, 0
        {"M2 2a.5.5 0 0 0-1 0", QRectF(1, 1.5, 1, 0.5)},      // radii .5 and .5, end -1 0: the upper half
        {"M0 0H10V10H0z m2 2h2v2h-2z", QRectF(0, 0, 10, 10)}, // relative move after close
        {"M0 0C0 10 10 10 10 0S20 -10 20 0", QRectF(0, -7.5, 20, 15)},
        {"M0,0 L10,0 L10,10", QRectF(0, 0, 10, 10)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Data);
        QPainterPath path;
        ASSERT_TRUE(SvgPath::TryParse(QString::fromLatin1(c.Data), path));
        // boundingRect follows the curve itself; the rectangle of the control points would be 20
        // high in the S case instead of 15.
        const QRectF b = path.boundingRect();
        // The tolerance is needed because QPainterPath holds curves as cubic Béziers, which only
        // approximate a circular arc.
        EXPECT_NEAR(b.left(), c.Bounds.left(), 0.05);
        EXPECT_NEAR(b.top(), c.Bounds.top(), 0.05);
        EXPECT_NEAR(b.width(), c.Bounds.width(), 0.05);
        EXPECT_NEAR(b.height(), c.Bounds.height(), 0.05);
    }
    QPainterPath bad;
    // A line needs both coordinates, so a number without its partner fails the whole text, even
    // though the move before it is complete.
    EXPECT_FALSE(SvgPath::TryParse("M0 0 L1", bad));
    EXPECT_FALSE(SvgPath::TryParse("X1 2", bad));
}

TEST(SvgPath, EvenOddFillMakesInnerShapesHoles)
{
    // Both squares are drawn in the same direction, so the winding rule would fill the centre.
    // Under the even-odd rule (5, 5) lies inside two outlines and is a hole, while (1, 1) lies
    // inside one.
    const QPainterPath frame = SvgPath::Parse("M0 0H10V10H0z M2 2H8V8H2z");
    EXPECT_TRUE(frame.contains(QPointF(1, 1)));
    EXPECT_FALSE(frame.contains(QPointF(5, 5)));
}

TEST(AppIcon, WindowIconIsTheLogoWithTransparentCornersAtAnySize)
{
    for (int n : {256, 64, 32}) {
        SCOPED_TRACE(n);
        const QImage image = AppIcon::RenderWindowImage(n);
        ASSERT_EQ(image.size(), QSize(n, n));
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        EXPECT_EQ(image.pixelColor(n - 1, n - 1).alpha(), 0);
        // The probe points are given on a 64-unit grid: (4, 32) becomes (16, 128) at 256 pixels
        // and (2, 16) at 32. The colours are compared exactly, so a probe must stay inside a flat
        // area, away from blended edges.
        const double s = n / 64.0;
        EXPECT_EQ(image.pixelColor(int(4 * s), int(32 * s)), QColor(0x28, 0x50, 0xDC));  // blue square
        EXPECT_EQ(image.pixelColor(int(20 * s), int(48 * s)), QColor(0xFF, 0xE5, 0x00)); // yellow half
        EXPECT_EQ(image.pixelColor(int(44 * s), int(48 * s)), QColor(0xE5, 0x20, 0x20)); // red half
    }
    const QByteArray png = AppIcon::CreatePng(256);
    ASSERT_FALSE(png.isEmpty());
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(png, "PNG"));
    EXPECT_EQ(decoded.size(), QSize(256, 256));
    EXPECT_FALSE(AppIcon::CreateWindowIcon(256).isNull());
    EXPECT_TRUE(AppIcon::CreateWindowIcon(0).isNull());
}

TEST(ValueConverters, DepthIndentsOnlyForIntegersAndNothingConvertsBack)
{
    DepthToMarginConverter depth;
    EXPECT_EQ(depth.Convert(0).value<QMargins>(), QMargins());
    // Each level is worth 16 on the left: 3 * 16 = 48.
    EXPECT_EQ(depth.Convert(3).value<QMargins>(), QMargins(48, 0, 0, 0));
    EXPECT_EQ(depth.Convert(-2).value<QMargins>(), QMargins());
    // The type decides, not the value: a 64-bit 3 or the text "3" gives no indent. A variant
    // without margins also reads as QMargins(), so these checks accept an empty result as well.
    EXPECT_EQ(depth.Convert(QVariant::fromValue<qint64>(3)).value<QMargins>(), QMargins());
    EXPECT_EQ(depth.Convert(QString("3")).value<QMargins>(), QMargins());
    EXPECT_EQ(depth.Convert(QVariant()).value<QMargins>(), QMargins());

    IsNotNullConverter notNull;
    EXPECT_TRUE(notNull.Convert(QString("")).toBool());
    EXPECT_TRUE(notNull.Convert(0).toBool());
    EXPECT_FALSE(notNull.Convert(QVariant()).toBool());
    // The variant itself is valid here and merely holds a null pointer, which has to count as null
    // just like an empty variant.
    EXPECT_FALSE(notNull.Convert(QVariant::fromValue<QObject *>(nullptr)).toBool());

    EXPECT_THROW(depth.ConvertBack(QVariant::fromValue(QMargins())), std::logic_error);
    EXPECT_THROW(notNull.ConvertBack(true), std::logic_error);
}

// The two look-and-feels, drawn into images and read back pixel by pixel.
#include "editor/cLookAndFeel.h"
#include "editor/mLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
// Both separator colours are translucent. On a cleared image they read back just as they were
// drawn, so the tests can compare them exactly.
const juce::Colour separatorDark { 0x33000000 }, separatorLight { 0x66ffffff };
const juce::Colour highlightFill { 0xff6a6b6b };
const juce::Colour menuText { 0xffffffff };

// Holds a factory rather than an object, so each test gets a fresh look-and-feel and changes in
// one cannot leak into another.
struct LookCase
{
    const char* name;
    std::function<std::unique_ptr<juce::LookAndFeel>()> make;
    int highlightInsetX, highlightInsetY; // how far the highlight fill stays off the item's edges
};

// Takes the object over, fixes the colours the tests look for and hands it back. White text is
// what lets the icon test tell a tick from a red icon.
std::unique_ptr<juce::LookAndFeel> withMenuColours (std::unique_ptr<juce::LookAndFeel> lookAndFeel)
{
    lookAndFeel->setColour (juce::PopupMenu::textColourId, menuText);
    lookAndFeel->setColour (juce::PopupMenu::highlightedBackgroundColourId, highlightFill);
    lookAndFeel->setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xffbec2ca));
    return lookAndFeel;
}

const LookCase lookCases[] = {
    { "menu", []
      { return withMenuColours (std::make_unique<mLookAndFeel>()); },
      5, 0 },
    { "combo", []
      { return withMenuColours (std::make_unique<cLookAndFeel>()); },
      1, 1 },
};

// The tests fill this by position, as in { false, true, true, false, false, "Lock All" }, so the
// order of the members must stay: separator, active, highlighted, ticked, subMenu, text, icon.
struct Item
{
    bool separator = false, active = true, highlighted = false, ticked = false, subMenu = false;
    juce::String text;
    const juce::Drawable* icon = nullptr;
};

// The image starts fully transparent, so a pixel with any alpha was drawn by the look-and-feel. It
// can be larger than the item's area, which lets ink outside the area show up too.
juce::Image drawItem (juce::LookAndFeel& lookAndFeel, juce::Rectangle<int> area, const Item& item,
                      int imageWidth = 140, int imageHeight = 50)
{
    juce::Image image (juce::Image::ARGB, imageWidth, imageHeight, true);
    juce::Graphics g (image);
    lookAndFeel.drawPopupMenuItem (g, area, item.separator, item.active, item.highlighted, item.ticked,
                                   item.subMenu, item.text, {}, item.icon, nullptr);
    return image;
}

/** Rows that hold any ink within the columns [x1, x2). */
juce::Range<int> inkRows (const juce::Image& image, int x1, int x2)
{
    // The -1 marks that no inked row was found yet. Alpha of 40 or less is taken as a faint edge
    // and ignored. The range is half-open and runs from the first to the last inked row, gaps
    // included: ink on rows 5 and 9 gives [5, 10). Without ink it is [0, 0), of length 0.
    int top = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = x1; x < x2; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 40)
            {
                if (top < 0)
                    top = y;
                bottom = y + 1;
                break;
            }
    return { std::max (top, 0), std::max (bottom, 0) };
}

void PrintTo (const LookCase& lookCase, std::ostream* os) { *os << lookCase.name; }

class EachLookAndFeel : public ::testing::TestWithParam<LookCase>
{
};

TEST_P (EachLookAndFeel, SeparatorIsTwoRowsInTheMiddleInsetFivePixels)
{
    auto lookAndFeel = GetParam().make();
    // Ten rows from 20 on put the middle between rows 24 and 25, the two that must hold the dark
    // and the light line.
    const juce::Rectangle<int> area (10, 20, 100, 10);
    Item separator;
    separator.separator = true;
    const auto image = drawItem (*lookAndFeel, area, separator);

    for (int x = 0; x < image.getWidth(); ++x)
    {
        // The area spans columns 10 to 109, so the lines must cover 15 to 104 and leave the other
        // columns untouched.
        const bool inside = x >= area.getX() + 5 && x < area.getRight() - 5;
        EXPECT_EQ (image.getPixelAt (x, 24), inside ? separatorDark : juce::Colour()) << "x " << x;
        EXPECT_EQ (image.getPixelAt (x, 25), inside ? separatorLight : juce::Colour()) << "x " << x;
    }
    // The samples are the area's first and last rows and the direct neighbours of the two lines.
    for (int y : { 20, 23, 26, 29 })
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << "row " << y << " x " << x;
}

TEST_P (EachLookAndFeel, HighlightFillsTheRowWithItsInsets)
{
    auto lookAndFeel = GetParam().make();
    const juce::Rectangle<int> area (10, 20, 100, 18);
    const auto image = drawItem (*lookAndFeel, area, { false, true, true, false, false, "Lock All" });
    // The area (10, 20, 100, 18) gives columns 15 to 104 and rows 20 to 37 with insets 5 and 0,
    // and columns 11 to 108 and rows 21 to 36 with insets 1 and 1.
    const auto fill = area.reduced (GetParam().highlightInsetX, GetParam().highlightInsetY);

    // The corners are free of text: they show exactly where the fill begins and ends.
    for (auto corner : { fill.getTopLeft(), fill.getTopRight() - juce::Point<int> (1, 0),
                         fill.getBottomLeft() - juce::Point<int> (0, 1), fill.getBottomRight() - juce::Point<int> (1, 1) })
        EXPECT_EQ (image.getPixelAt (corner.x, corner.y), highlightFill) << corner.toString();

    // One pixel beyond each edge must be empty. With a vertical inset of 0 the probes above and
    // below lie outside the item's area, so they also catch a fill that spills into the next row.
    EXPECT_EQ (image.getPixelAt (fill.getX() - 1, fill.getCentreY()).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (fill.getRight(), fill.getCentreY()).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (fill.getX() + 2, fill.getY() - 1).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (fill.getX() + 2, fill.getBottom()).getAlpha(), 0);
}

TEST_P (EachLookAndFeel, InactiveItemDrawsAtThirtyPercentButItsHighlightStaysOpaque)
{
    auto lookAndFeel = GetParam().make();
    const juce::Rectangle<int> area (0, 0, 140, 20);

    const auto plain = drawItem (*lookAndFeel, area, { false, false, false, false, false, "MMMM WWWW" });
    // Glyph edges are fainter than the strokes, so the strongest pixel tells the opacity: 0.3 *
    // 255 = 76.5, about 77.
    int maxAlpha = 0;
    for (int y = 0; y < plain.getHeight(); ++y)
        for (int x = 0; x < plain.getWidth(); ++x)
            maxAlpha = std::max (maxAlpha, (int) plain.getPixelAt (x, y).getAlpha());
    EXPECT_NEAR (maxAlpha, 77, 2); // 0.3 of full opacity: the text is there, but dimmed

    const auto highlighted = drawItem (*lookAndFeel, area, { false, false, true, false, false, "MMMM WWWW" });
    // The point (6, 2) is inside the fill for both inset pairs. Equality includes alpha, so a
    // dimmed highlight would fail.
    EXPECT_EQ (highlighted.getPixelAt (6, 2), highlightFill);
}

TEST_P (EachLookAndFeel, IconWinsOverTickAndTickFillsTheIconColumn)
{
    auto lookAndFeel = GetParam().make();
    const juce::Rectangle<int> area (0, 0, 140, 20);
    // An 8 x 8 icon in pure red covers 64 pixels and has no green, which keeps it apart from a
    // white tick.
    juce::Image red (juce::Image::ARGB, 8, 8, true);
    red.clear (red.getBounds(), juce::Colours::red);
    juce::DrawableImage icon;
    icon.setImage (red);

    const auto iconColumnEnd = area.getX() + 30;
    const auto ticked = drawItem (*lookAndFeel, area, { false, true, false, true, false, "" });
    EXPECT_GT (inkRows (ticked, 0, iconColumnEnd).getLength(), 5) << "a tick is drawn";

    const auto both = drawItem (*lookAndFeel, area, { false, true, false, true, false, "", &icon });
    int redPixels = 0, whitePixels = 0;
    for (int y = 0; y < both.getHeight(); ++y)
        for (int x = 0; x < iconColumnEnd; ++x)
        {
            const auto p = both.getPixelAt (x, y);
            // A partly covered pixel still counts as red. An 8-pixel edge at a fractional position
            // touches 7 to 9 pixels above the thresholds, hence the bounds 7 * 7 = 49 and 9 * 9 =
            // 81.
            redPixels += p.getAlpha() > 0 && p.getRed() > 128 && p.getGreen() < 64;
            whitePixels += p.getAlpha() > 0 && p.getGreen() > 128;
        }
    EXPECT_GE (redPixels, 49) << "the icon is drawn";
    EXPECT_LE (redPixels, 81) << "at its own size (it may straddle pixel edges), never enlarged";
    EXPECT_EQ (whitePixels, 0) << "no tick beside the icon";
}

TEST_P (EachLookAndFeel, SubmenuArrowSitsAtTheRightEdge)
{
    auto lookAndFeel = GetParam().make();
    const juce::Rectangle<int> area (0, 0, 140, 20);
    const auto image = drawItem (*lookAndFeel, area, { false, true, false, false, true, "" });
    EXPECT_GT (inkRows (image, 120, 140).getLength(), 3);
    // Between the two column ranges, columns 110 to 119 are left unchecked.
    EXPECT_EQ (inkRows (image, 0, 110).getLength(), 0);
}

TEST_P (EachLookAndFeel, ComboBoxDrawsNothingAndItsLabelSpansTheBox)
{
    auto lookAndFeel = GetParam().make();
    juce::ComboBox box;
    box.setSize (173, 25);

    juce::Image image (juce::Image::ARGB, 173, 25, true);
    {
        // The inner block ends the graphics context before the pixels are read.
        juce::Graphics g (image);
        lookAndFeel->drawComboBox (g, 173, 25, true, 150, 0, 23, 25, box);
    }
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 173; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);

    juce::Label label;
    lookAndFeel->positionComboBoxText (box, label);
    // The label starts one pixel in, keeps the box's full width of 173 and is two rows lower than
    // the box: 25 - 2 = 23.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (1, 1, 173, 23));
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 14.0f);
}

INSTANTIATE_TEST_SUITE_P (BothClasses, EachLookAndFeel, ::testing::ValuesIn (lookCases),
                          [] (const ::testing::TestParamInfo<LookCase>& param)
                          { return std::string (param.param.name); });

TEST (LookAndFeels, FontsAndMenuBarHeights)
{
    mLookAndFeel menu;
    cLookAndFeel combo;
    juce::ComboBox box;
    // The two classes differ in the font of the menu rows, 14 against 12, while the font of the
    // box itself is 14 in both.
    EXPECT_FLOAT_EQ (menu.getPopupMenuFont().getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (combo.getPopupMenuFont().getHeight(), 12.0f);
    EXPECT_FALSE (menu.getPopupMenuFont().isBold());
    EXPECT_EQ (menu.getDefaultMenuBarHeight(), 22);
    EXPECT_EQ (combo.getDefaultMenuBarHeight(), 20);
    EXPECT_FLOAT_EQ (menu.getComboBoxFont (box).getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (combo.getComboBoxFont (box).getHeight(), 14.0f);
}

TEST (LookAndFeels, MenuFontIsNeverShrunkToALowRow)
{
    // The framework's own drawing shrinks the font to the row height / 1.3; ours keeps 14 px.
    auto ours = withMenuColours (std::make_unique<mLookAndFeel>());
    auto framework = withMenuColours (std::make_unique<juce::LookAndFeel_V3>());
    // For a row of 12 the framework's limit is 12 / 1.3, about 9.2 pixels. The row starts at y =
    // 20 in an image 50 high, so ink that overflows it above or below is counted as well.
    const juce::Rectangle<int> lowRow (0, 20, 140, 12);
    // The capital reaches up and the other letters reach below the baseline, so the ink spans
    // nearly the full height of the font.
    const Item item { false, true, false, false, false, "Hgjy" };

    const auto oursInk = inkRows (drawItem (*ours, lowRow, item), 0, 140).getLength();
    const auto frameworkInk = inkRows (drawItem (*framework, lowRow, item), 0, 140).getLength();
    EXPECT_GE (oursInk, 12);
    EXPECT_GT (oursInk, frameworkInk + 2);
}

TEST (LookAndFeels, ComboListRowsAreEighteenPixelsWhateverTheBoxAsks)
{
    cLookAndFeel combo;
    const juce::String text ("02 - Big Hall");
    // The expected width is measured with the 12-pixel menu font and rounded up, so it follows
    // whatever typeface the machine supplies.
    const auto expectedWidth = (int) std::ceil (juce::Font (12.0f).getStringWidthFloat (text)) + 36;

    for (int standardHeight : { 0, 12, 23, 40 })
    {
        int w = 0, h = 0;
        combo.getIdealPopupMenuItemSize (text, false, standardHeight, w, h);
        EXPECT_EQ (h, 18) << "standard " << standardHeight;
        // For a standard height of 12 only the row height is checked; the width is also fixed for
        // 0, 23 and 40.
        if (standardHeight == 0 || standardHeight >= 16)
        {
            EXPECT_EQ (w, expectedWidth) << "standard " << standardHeight;
        }
    }

    int w = 0, h = 0;
    combo.getIdealPopupMenuItemSize ({}, true, 23, w, h);
    // A separator is 50 wide and half the standard height, rounded down: 23 / 2 = 11. A standard
    // height of 0 gives 10 instead.
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 11);
    combo.getIdealPopupMenuItemSize ({}, true, 0, w, h);
    EXPECT_EQ (h, 10);
}
}

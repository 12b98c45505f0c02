// The knob, the image button and the preset-name window, driven through their interfaces (no X input).
#include "WidgetTestSupport.h"
#include "editor/AboutWindow.h"
#include "editor/FilmStripSlider.h"
#include "editor/ImageButtonW.h"
#include "editor/OverlayStyle.h"
#include "editor/SetPresetNameWindow.h"
#include "plugin/PluginIdentity.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
// Expected menu texts in describeMenu's format, where the star marks an item with an icon. The two
// differ in their first entry: item 4 offers the lock while the flag is clear, item 5 the unlock
// while it is set.
const juce::String unlockedMenu = "[Randomizer] | 4:Lock Random* | --- | 6:Lock All | 7:Unlock All";
const juce::String lockedMenu = "[Randomizer] | 5:Unlock Random* | --- | 6:Lock All | 7:Unlock All";

// One slider position with the strip frame it must show. expectedFrame counts from 0, so a
// 65-frame strip ends at 64.
struct FrameCase
{
    double minimum, maximum, value;
    int frames, expectedFrame;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in FrameCase's namespace.
// Without it a failing case would be printed as raw bytes.
void PrintTo (const FrameCase& c, std::ostream* os)
{
    *os << c.value << " in " << c.minimum << ".." << c.maximum << " over " << c.frames << " frames";
}

class FilmStripFrames : public ::testing::TestWithParam<FrameCase>
{
};

// The frame is checked twice: as the index the slider computes and as the red value of the painted
// pixels. numberedStrip stores the frame number as an 8-bit red value, so a case needs at most 256
// frames to stay unambiguous.
TEST_P (FilmStripFrames, PaintShowsTheTruncatedFrame)
{
    const auto c = GetParam();
    FilmStripSlider slider;
    slider.setFilmStrip (numberedStrip (20, 10, c.frames), c.frames);
    // Interval 0 means no snapping, so a value such as 0.999 reaches the frame calculation
    // unchanged.
    slider.setRange (c.minimum, c.maximum, 0.0);
    slider.setValue (c.value, juce::dontSendNotification);
    // The knob gets the size of one frame, so the snapshot shows a whole frame unscaled.
    slider.setSize (20, 10);

    EXPECT_EQ (slider.getFrameIndex(), c.expectedFrame);
    const auto shown = slider.createComponentSnapshot (slider.getLocalBounds());
    EXPECT_EQ (shown.getPixelAt (10, 5).getRed(), c.expectedFrame);
    EXPECT_EQ (shown.getPixelAt (0, 0).getRed(), c.expectedFrame) << "the frame fills the whole knob";
}

// The frame is the proportion of the range times (frames - 1), cut to an integer. For 0.999 over
// 65 frames, 0.999 * 64 = 63.9 gives 63, where rounding would give 64. For 0.7 in 0..1.41, 0.496 *
// 64 = 31.8 gives 31. The last frame therefore shows at the very maximum.
INSTANTIATE_TEST_SUITE_P (KnobsMeterAndLamp, FilmStripFrames, ::testing::Values (FrameCase { 0.0, 1.0, 0.0, 65, 0 }, FrameCase { 0.0, 1.0, 0.5, 65, 32 }, FrameCase { 0.0, 1.0, 0.999, 65, 63 }, FrameCase { 0.0, 1.0, 1.0, 65, 64 }, FrameCase { 0.0, 1.41, 0.7, 65, 31 }, FrameCase { 0.0, 1.41, 1.41, 65, 64 }, FrameCase { 0.0, 1.0, 0.5, 66, 32 }, FrameCase { 0.0, 1.0, 1.0, 66, 65 }));

TEST (FilmStripSlider, StripSetsFrameSizeAndANullStripShowsNothing)
{
    FilmStripSlider slider;
    // Frames are stacked vertically, so the frame height is the image height divided by the count:
    // 7345 / 65 = 113.
    slider.setFilmStrip (juce::Image (juce::Image::RGB, 120, 7345, true), 65);
    EXPECT_EQ (slider.numFrames, 65);
    EXPECT_EQ (slider.maxFrameIndex, 64);
    EXPECT_EQ (slider.frameWidth, 120);
    EXPECT_EQ (slider.frameHeight, 113);

    // A null image overrides the count passed with it: numFrames drops to 0 even though 65 is
    // given.
    slider.setFilmStrip (juce::Image(), 65);
    EXPECT_EQ (slider.numFrames, 0);
    EXPECT_EQ (slider.maxFrameIndex, 0);
    EXPECT_EQ (slider.frameHeight, 113) << "the frame size stays";

    slider.setSize (30, 30);
    // The canvas starts fully transparent, so a single pixel drawn by the slider would show up as
    // non-zero alpha.
    juce::Image canvas (juce::Image::ARGB, 30, 30, true);
    juce::Graphics g (canvas);
    slider.paintEntireComponent (g, false);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ (canvas.getPixelAt (x, y).getAlpha(), 0);
}

TEST (FilmStripSlider, AttachingAParameterConfiguresTheKnob)
{
    // Default and current value differ on purpose: 0.25 must turn up as the double-click return
    // value and 0.8 as the slider position, so mixing them up fails the test.
    PercentParameter parameter (0.25f);
    parameter.setValue (0.8f);
    FilmStripSlider slider;
    EXPECT_EQ (slider.getTextFromValue (0.5), "na");
    EXPECT_FALSE (slider.menuEnabled);

    slider.attachParameter (&parameter);
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_DOUBLE_EQ (slider.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (slider.getMaximum(), 1.0);
    EXPECT_DOUBLE_EQ (slider.getInterval(), 0.001);
    // The parameter stores floats and the slider doubles; 0.8f is not exactly 0.8, hence the
    // tolerance.
    EXPECT_NEAR (slider.getValue(), 0.8, 1e-6);
    EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
    EXPECT_NEAR (slider.getDoubleClickReturnValue(), 0.25, 1e-6);
    EXPECT_TRUE (slider.menuEnabled);
    // The text comes from the parameter, which truncates: 0.377 * 100 = 37.7 becomes "37%". The
    // call also records the length limit it was given, which the next check reads.
    EXPECT_EQ (slider.getTextFromValue (0.377), "37%");
    EXPECT_EQ (parameter.lastTextLength, 4);
}

TEST (FilmStripSlider, LockMenuStartsWithOneItemThenAlwaysOffersTheFlip)
{
    FilmStripSlider slider;
    EXPECT_EQ (describeMenu (slider.randomizerMenu), "4:Lock Random*");

    slider.setRandomLocked (false);
    EXPECT_EQ (describeMenu (slider.randomizerMenu), unlockedMenu);
    slider.setRandomLocked (true);
    EXPECT_TRUE (slider.randomLocked);
    EXPECT_EQ (describeMenu (slider.randomizerMenu), lockedMenu);
}

// A template, so that the knob and the button can share the checks; it relies on both having the
// same member names. The control must start unlocked with item 4 as a valid choice, and it ends
// unlocked again with the recorder removed.
template <typename Control>
void expectMenuChoices (Control& control)
{
    ActionRecorder recorder;
    control.addActionListener (&recorder);

    control.randomizerMenuChosen (4);
    EXPECT_TRUE (control.randomLocked);
    EXPECT_EQ (describeMenu (control.randomizerMenu), lockedMenu);
    control.randomizerMenuChosen (5);
    EXPECT_FALSE (control.randomLocked);
    EXPECT_EQ (describeMenu (control.randomizerMenu), unlockedMenu);

    control.randomizerMenuChosen (6);
    control.randomizerMenuChosen (7);
    // 3 and 8 lie just outside the menu's ids 4 to 7 and must neither post a message nor change
    // the flag.
    control.randomizerMenuChosen (3);
    control.randomizerMenuChosen (8);
    // Action messages are delivered through the message loop, so nothing arrives until it is
    // pumped.
    MessagePump::runUntil ([&]
                           { return recorder.messages.size() >= 2; },
                           1000);
    // The wait above stops at the second message. This extra time lets a surplus one, say from
    // choice 3 or 8, arrive and spoil the comparison.
    MessagePump::run (20);
    EXPECT_EQ (recorder.messages, (std::vector<juce::String> { "lockAll", "unLockAll" }));
    EXPECT_FALSE (control.randomLocked) << "lock all / unlock all leave the flag to the editor";

    // The recorder is local and the control outlives this function, so it must not stay
    // registered.
    control.removeActionListener (&recorder);
}

TEST (LockMenu, ChoicesFlipTheFlagOrAskTheEditorOnKnobAndButton)
{
    FilmStripSlider slider;
    slider.setRandomLocked (false);
    expectMenuChoices (slider);

    ImageButtonW button;
    EXPECT_EQ (describeMenu (button.randomizerMenu), unlockedMenu) << "a button starts with the full menu";
    EXPECT_FALSE (button.menuEnabled);
    expectMenuChoices (button);
}

// Hosts expect begin and end of a gesture in pairs. Each case plays a sequence of steps and
// compares the notifications the parameter really sent, so repeated begins, stray ends and a knob
// destroyed in mid-drag must all come out balanced.
TEST (FilmStripSlider, AGestureOpensOnceAndClosesOnceAlsoWhenTheKnobGoesAway)
{
    struct GestureLog final : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { events += starting ? "b" : "e"; }
        juce::String events;
    };

    // b: the editor's drag start, e: its drag end, x: the knob destroyed.
    struct Case
    {
        const char* steps;
        const char* expected;
    };
    // In "bbee" the second begin and the second end are swallowed. In "ex" there is no open
    // gesture, so nothing is sent. In "bebx" the destructor closes the second gesture, which shows
    // that a knob can open a new one after closing the first.
    const Case cases[] = {
        { "be", "be" },
        { "bbee", "be" },
        { "bx", "be" },
        { "bex", "be" },
        { "ex", "" },
        { "bebx", "bebe" },
    };

    for (const auto& c : cases)
    {
        PercentParameter parameter (0.5f);
        GestureLog log;
        parameter.addListener (&log);
        auto knob = std::make_unique<FilmStripSlider>();
        knob->attachParameter (&parameter);

        // An x must be the last step of a case, because the knob pointer is null after it.
        for (const auto* step = c.steps; *step != 0; ++step)
        {
            if (*step == 'b')
                knob->beginParameterGesture();
            else if (*step == 'e')
                knob->endParameterGesture();
            else
                knob.reset();
        }

        // Does nothing if an x already destroyed the knob. Otherwise it destroys it before the log
        // is compared, so "be" also proves that the destructor adds no second end.
        knob.reset();
        EXPECT_EQ (log.events, c.expected) << c.steps;
        parameter.removeListener (&log);
    }
}

TEST (FilmStripSlider, ValueBubbleMeasuresItsTextAndSitsInItsParent)
{
    juce::Component parent;
    parent.setSize (400, 300);
    PercentParameter parameter (0.5f);
    FilmStripSlider slider;
    parent.addAndMakeVisible (slider);
    // The knob sits well inside the parent, leaving room around it for the bubble.
    slider.setBounds (150, 100, 100, 100);
    slider.attachParameter (&parameter);

    FilmStripSlider::PopupDisplayComponent bubble (slider);
    // The bubble joins the parent before updatePosition, so that its bounds are in the parent's
    // coordinates and can be compared with the parent's local bounds.
    parent.addChildComponent (bubble);
    EXPECT_FLOAT_EQ (bubble.getAlpha(), 0.8f);
    EXPECT_TRUE (bubble.isAlwaysOnTop());
    bubble.updatePosition ("50%");

    int w = 0, h = 0;
    bubble.getContentSize (w, h);
    const auto font = slider.getLookAndFeel().getSliderPopupFont (slider);
    // The text width is rounded up so the last glyph is not cut, then 18 pixels of margin are
    // added.
    EXPECT_EQ (w, (int) std::ceil (font.getStringWidthFloat ("50%")) + 18);
    EXPECT_EQ (h, 24) << "15-point bold font x 1.6";
    EXPECT_EQ (bubble.getText(), "50%");
    EXPECT_TRUE (parent.getLocalBounds().contains (bubble.getBounds()));
}

//==============================================================================
TEST (AboutWindow, VersionLineNamesThisBuildsPlatformAndWordSize)
{
    AboutWindow window;
    // Word size is the pointer size in bits: 8 bytes give "64 Bits". The platform name is fixed
    // here, so this expectation holds for Linux builds.
    EXPECT_EQ (AboutWindow::buildPlatformText(), "Linux " + juce::String ((int) sizeof (void*) * 8) + " Bits");
    EXPECT_EQ (window.versionText, "Version: 1.0.0 (" + AboutWindow::buildPlatformText() + ")");
    EXPECT_EQ (window.versionLabel.getText(), window.versionText);
    EXPECT_EQ (window.nameLabel.getText(), "Nimbravox");
    EXPECT_EQ (window.creditsLabel.getText(), creditsText);
    EXPECT_TRUE (window.supportLabel.getText().startsWith ("Visit "));
    EXPECT_TRUE (window.supportLabel.getText().endsWith (" to review\n this product EULA and to get support"));
    EXPECT_TRUE (window.noticeLabel.getText().isNotEmpty());
}

TEST (AboutWindow, LayoutBeforeAndAfterSizingToTheEditor)
{
    AboutWindow window;
    EXPECT_TRUE (window.isAlwaysOnTop());
    EXPECT_FALSE (window.isVisible());
    EXPECT_EQ (window.logo.getBounds(), juce::Rectangle<int> (-8, 14, 286, 68)) << "panel origin (1, 1) at first";
    EXPECT_EQ (window.closeButton.getPosition(), juce::Point<int> (258, -7));

    // JUCE skips resized() when the size is unchanged, so the repeats alone lay out just once. The
    // one-pixel change and the way back force real relayouts, which the child count below depends
    // on.
    for (int i = 0; i < 3; ++i)
        window.setSize (800, 466);
    window.setSize (801, 467);
    window.setSize (800, 466);

    // Holds a reference to the child, so entries are valid as long as the window lives.
    struct Expected
    {
        juce::Component& child;
        juce::Rectangle<int> bounds;
    };
    // The 266 x 320 panel is centred: (800 - 266) / 2 = 267 and (466 - 320) / 2 = 73. Children
    // follow that origin; the close button lies 257 right of it and 8 above, at (524, 65), just as
    // it was at (258, -7) for origin (1, 1).
    for (const auto& e : { Expected { window.logo, { 257, 86, 286, 68 } }, Expected { window.closeButton, { 524, 65, 18, 18 } },
                           Expected { window.nameLabel, { 267, 161, 266, 21 } }, Expected { window.versionLabel, { 267, 181, 266, 21 } },
                           Expected { window.creditsLabel, { 267, 221, 266, 60 } }, Expected { window.supportLabel, { 267, 296, 266, 60 } },
                           Expected { window.noticeLabel, { 267, 361, 266, 21 } } })
        EXPECT_EQ (e.child.getBounds(), e.bounds);

    EXPECT_EQ (window.getNumChildComponents(), 7) << "one of each child, however often it is resized";
    for (auto* child : { (juce::Component*) &window.logo, (juce::Component*) &window.creditsLabel, (juce::Component*) &window.noticeLabel })
    {
        bool self = true, children = true;
        child->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self || children) << "presses on the logo and the texts reach the window";
    }
    EXPECT_EQ (window.nameLabel.getFont().getHeight(), 13.0f);
    EXPECT_TRUE (window.nameLabel.getFont().isBold());
    // An upper bound, not an exact height, because the credits font shrinks with the length of the
    // text.
    EXPECT_LE (window.creditsLabel.getFont().getHeight(), 15.0f);
    EXPECT_TRUE (window.creditsLabel.getFont().isBold());
    EXPECT_EQ (window.supportLabel.getFont().getHeight(), 14.0f);
    EXPECT_EQ (window.versionLabel.findColour (juce::Label::textColourId), juce::Colour (0xffb5bac0));
    EXPECT_EQ (window.versionLabel.getJustificationType(), juce::Justification::centred);

    // A window smaller than the panel gives a negative origin instead of a clamped one: (200 -
    // 266) / 2 = -33 and (300 - 320) / 2 = -10. The panel stays centred and overhangs on both
    // sides.
    window.setSize (200, 300);
    EXPECT_EQ (window.panelX, -33);
    EXPECT_EQ (window.panelY, -10);
}

TEST (AboutWindow, CreditsFitTheirLabel)
{
    AboutWindow window;
    window.setSize (800, 466);
    const auto& label = window.creditsLabel;
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());

    // What the label draws: the built credits, wrapped in its font, inside its text area.
    EXPECT_EQ (label.getText(), creditsText);
    EXPECT_LE (AboutWindow::wrappedTextHeight (label.getFont(), label.getText(), (float) area.getWidth()), (float) area.getHeight())
        << "at " << label.getFont().getHeight() << " points";

    // Short credits keep the full 15 points; longer ones get the largest size that fits, down to 9.
    struct Case
    {
        juce::String programming, design;
        float expectedHeight;
    };
    // An expectedHeight of 0 stands for "no exact size demanded": the result then has to fit and,
    // if it lies between 9 and 15, be the largest that does.
    const Case cases[] = {
        { "A. Coder", "B. Drawer (Studio C)", 15.0f },
        { "the Brovantine development team", "the Brovantine design team (Brovantine Studio)", 0.0f },
        { juce::String::repeatedString ("very long name ", 12), juce::String::repeatedString ("ever longer ", 12), 9.0f },
    };

    for (const auto& c : cases)
    {
        const auto text = "\n- Credits -\nProgramming: " + c.programming + "\nDesign: " + c.design + "\n\n\n\n\n\n";
        const auto font = AboutWindow::creditsFontFor (text, area);
        SCOPED_TRACE (c.programming);
        EXPECT_TRUE (font.isBold());

        if (c.expectedHeight > 0.0f)
        {
            EXPECT_EQ (font.getHeight(), c.expectedHeight);
        }

        // At the 9-point floor the text may still be too tall, since the font shrinks no further,
        // so fitting is not required there.
        if (c.expectedHeight != 9.0f)
        {
            EXPECT_LE (AboutWindow::wrappedTextHeight (font, text, (float) area.getWidth()), (float) area.getHeight());
        }

        // Half a point more must overflow. The two limits are left out: 15 is not exceeded even
        // with room to spare, and 9 may be used without fitting.
        if (font.getHeight() > 9.0f && font.getHeight() < 15.0f)
        {
            EXPECT_GT (AboutWindow::wrappedTextHeight (font.withHeight (font.getHeight() + 0.5f), text, (float) area.getWidth()),
                       (float) area.getHeight())
                << "the largest size that fits";
        }
    }
}

TEST (OverlayWindows, PaintTheVeilAndTheRoundedPanel)
{
    EXPECT_EQ (OverlayStyle::veilColour.getARGB(), 0x665b5b5au);
    AboutWindow about;
    about.setSize (800, 466);
    SetPresetNameWindow name;
    name.setSize (800, 466);

    struct Case
    {
        juce::Component& window;
        juce::Rectangle<int> panel;
    };
    // Both panels are centred in 800 x 466; for the 230 x 108 one that gives (800 - 230) / 2 = 285
    // and (466 - 108) / 2 = 179.
    for (const auto& c : { Case { about, { 267, 73, 266, 320 } }, Case { name, { 285, 179, 230, 108 } } })
    {
        juce::Image image (juce::Image::ARGB, 800, 466, true);
        {
            // The inner scope ends the Graphics object, and with it the drawing, before pixels are
            // read.
            juce::Graphics g (image);
            c.window.paint (g); // the window's own painting, without its children
        }
        const auto veil = image.getPixelAt (5, 5); // read back through premultiplied alpha: within one step
        EXPECT_EQ (veil.getAlpha(), 0x66);
        // Alpha 0x66 is 102 of 255, so red 91 is stored as about 36 and comes back as 90, hence
        // the tolerance of 1.
        EXPECT_NEAR (veil.getRed(), 0x5b, 1);
        EXPECT_NEAR (veil.getBlue(), 0x5a, 1);
        EXPECT_EQ (image.getPixelAt (c.panel.getCentreX(), c.panel.getCentreY()), juce::Colour (0xff1a1a19));
        // Ten pixels along the top edge the corner's curve has ended and the panel colour is
        // reached; the corner pixel itself must still differ.
        EXPECT_EQ (image.getPixelAt (c.panel.getX() + 10, c.panel.getY()), juce::Colour (0xff1a1a19));
        EXPECT_NE (image.getPixelAt (c.panel.getX(), c.panel.getY()), juce::Colour (0xff1a1a19)) << "rounded corner";
    }
}

TEST (SetPresetNameWindow, LayoutInTheEditor)
{
    SetPresetNameWindow window;
    EXPECT_TRUE (window.isAlwaysOnTop());
    EXPECT_FALSE (window.isVisible());
    // The button keeps its offset of (135, 72) from the panel origin: (136, 73) for (1, 1), and
    // (420, 251) for (285, 179) below.
    EXPECT_EQ (window.saveButton.getBounds(), juce::Rectangle<int> (136, 73, 82, 22)) << "panel at (1, 1) before any resize";

    window.setSize (800, 466);
    EXPECT_EQ (window.panelX, 285);
    EXPECT_EQ (window.panelY, 179);
    EXPECT_EQ (window.panelBlocker.getBounds(), juce::Rectangle<int> (285, 179, 230, 108));
    EXPECT_EQ (window.promptLabel.getBounds(), juce::Rectangle<int> (297, 191, 172, 22));
    EXPECT_EQ (window.nameField.getBounds(), juce::Rectangle<int> (300, 217, 200, 24));
    EXPECT_EQ (window.saveButton.getBounds(), juce::Rectangle<int> (420, 251, 82, 22));
    EXPECT_EQ (window.cancelButton.getBounds(), juce::Rectangle<int> (299, 251, 82, 22));
    EXPECT_EQ (window.promptLabel.getText(), "Set a name for this preset:");
    EXPECT_EQ (window.saveButton.getButtonText(), "Save");
    EXPECT_EQ (window.cancelButton.getButtonText(), "Cancel");
    EXPECT_EQ (window.getNumChildComponents(), 5);

    // Going through another size makes both calls real relayouts, as setting the same size again
    // would do nothing.
    window.setSize (700, 400);
    window.setSize (800, 466);
    EXPECT_EQ (window.getNumChildComponents(), 5) << "relayout adds nothing twice";
}

TEST (SetPresetNameWindow, SaveIsEnabledByOneCharacterAndSendsOnlyANonEmptyName)
{
    SetPresetNameWindow window;
    window.setSize (800, 466);
    ActionRecorder recorder;
    window.addActionListener (&recorder);

    window.setPresetName ({});
    MessagePump::run (20);
    window.createComponentSnapshot (window.getLocalBounds()); // painting applies the rule too, as showing does
    EXPECT_FALSE (window.saveButton.isEnabled());
    window.setPresetName ("x");
    // The button's state may follow the text only after the message loop has run, so the test
    // waits for it, with a limit of 500 ms.
    MessagePump::runUntil ([&]
                           { return window.saveButton.isEnabled(); },
                           500);
    EXPECT_TRUE (window.saveButton.isEnabled());

    window.setPresetName ({});
    MessagePump::runUntil ([&]
                           { return ! window.saveButton.isEnabled(); },
                           500);
    EXPECT_FALSE (window.saveButton.isEnabled());
    // Calls the handler directly, bypassing the disabled button, to show that it checks for an
    // empty name itself.
    window.onSave();

    window.setPresetName ("   ");
    window.onSave();
    MessagePump::runUntil ([&]
                           { return ! recorder.messages.empty(); },
                           500);
    // Time for a second message to arrive, so that one sent by the earlier save with the empty
    // name would be noticed.
    MessagePump::run (20);
    EXPECT_EQ (recorder.messages, std::vector<juce::String> { "SavePresetButtonClicked" }) << "spaces are a name; empty is not";
    // The name comes back untrimmed, with its three spaces.
    EXPECT_EQ (window.getPresetName(), "   ");
    window.removeActionListener (&recorder);
}
}

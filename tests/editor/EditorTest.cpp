// The editor built on a real processor, outside any window: layout, initial states, colours and
// the behaviour that needs no real input (the Xvfb tests drive the rest through the VST2 path).
#include "editor/NimbravoxAudioProcessorEditor.h"
#include "plugin/NimbravoxAudioProcessor.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Each test gets its own processor and at most one editor in the fixture. The editor refers to the
// processor, so it must be gone before the processor is; both TearDown and the order of the
// members see to that.
struct EditorFixture : ::testing::Test
{
    void TearDown() override
    {
        // The editor goes first, while the processor still lives; the pump then lets messages that
        // are still queued run out before the next test starts.
        editor.reset();
        MessagePump::run (10);
    }

    // The reference holds until the editor is reset or opened again. A second call builds the new
    // editor before the old one is destroyed, so a test that reopens must reset the editor first,
    // or two would share the processor for a moment.
    NimbravoxAudioProcessorEditor& openEditor()
    {
        editor = std::make_unique<NimbravoxAudioProcessorEditor> (processor);
        return *editor;
    }

    // Builds a single left press at a point in the target's own coordinates. Tests hand it
    // straight to mouseDown, so no hit test decides which component receives it.
    static juce::MouseEvent pressAt (juce::Component& target, int x, int y)
    {
        const juce::Point<float> position ((float) x, (float) y);
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                                 juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, juce::Time::getCurrentTime(), position,
                                 juce::Time::getCurrentTime(), 1, false);
    }

    // Normalised values in the processor's parameter order, so two snapshots can be compared
    // element by element.
    std::vector<float> allValues() const
    {
        std::vector<float> values;
        for (auto* parameter : processor.getParameters())
            values.push_back (parameter->getValue());
        return values;
    }

    // Declared before the editor because members are destroyed in reverse order.
    NimbravoxAudioProcessor processor;
    std::unique_ptr<NimbravoxAudioProcessorEditor> editor;
};

// The tolerance allows for float rounding in the scaled value: 0.37f gives about 37 and passes,
// while 0.375f gives 37.5, half a step from the nearest whole number, and fails. NaN fails too,
// since the comparison is then false.
bool isMultipleOfHundredth (float v)
{
    return std::abs (v * 100.0f - std::round (v * 100.0f)) < 1.0e-3f;
}
}

TEST_F (EditorFixture, EveryControlShowsItsWholePictureUnscaledAndTakesTheClicksWhereItIsDrawn)
{
    auto& ed = openEditor();
    ed.setVisible (true); // as the host's window shows it; hit tests look at visible components only
    EXPECT_EQ (ed.getLocalBounds(), juce::Rectangle<int> (800, 466));

    // Where each control appears: the places the screenshots show and the Xvfb tests press. A
    // picture shows whole and unscaled when the control is one frame of it in size.
    struct Place
    {
        // The drawn area is in editor coordinates. A picture strip holds its frames one above the
        // other, so its height divided by the frame count is the height of one frame. Controls
        // without a picture carry 0 frames; the null check keeps that 0 from being used as a
        // divisor.
        juce::Component* control;
        juce::Rectangle<int> drawn;
        const juce::Image* picture;
        int frames;
    };
    // This has to list every child of the editor except the background and the two overlays: the
    // child count further down is checked against the table's size plus 3, here 19 + 3 = 22. A
    // control added to the editor needs a row here.
    const Place places[] = {
        { &ed.presetBox, { 310, 55, 173, 25 }, nullptr, 0 },
        { &ed.logoButton, { 35, 36, 225, 54 }, nullptr, 0 },
        { &ed.prevPresetButton, { 291, 55, 16, 20 }, &ed.prevPresetUpImage, 1 },
        { &ed.nextPresetButton, { 486, 55, 16, 20 }, &ed.nextPresetUpImage, 1 },
        { &ed.savePresetButton, { 513, 63, 23, 14 }, &ed.padUpImage, 1 },
        { &ed.deletePresetButton, { 552, 63, 23, 14 }, &ed.padUpImage, 1 },
        { &ed.randomButton, { 600, 63, 23, 14 }, &ed.padUpImage, 1 },
        { &ed.optionsButton, { 649, 63, 23, 14 }, &ed.padUpImage, 1 },
        { &ed.bypassButton, { 717, 51, 36, 34 }, &ed.bypassOffImage, 1 },
        { &ed.bassKnob, { 266, 148, 120, 113 }, &ed.bassKnobStrip, 65 },
        { &ed.trebleKnob, { 399, 148, 114, 113 }, &ed.trebleKnobStrip, 65 },
        { &ed.mixKnob, { 526, 148, 111, 113 }, &ed.mixKnobStrip, 65 },
        { &ed.noiseKnob, { 269, 288, 113, 112 }, &ed.noiseKnobStrip, 65 },
        { &ed.inputVolumeKnob, { 91, 288, 111, 112 }, &ed.inputVolumeKnobStrip, 65 },
        { &ed.outputVolumeKnob, { 600, 288, 117, 112 }, &ed.outputVolumeKnobStrip, 65 },
        { &ed.decaySwitch, { 642, 144, 115, 111 }, &ed.decayShortImage, 1 },
        { &ed.envelopeSwitch, { 385, 302, 160, 109 }, &ed.envelopeOffImage, 1 },
        { &ed.peakLight, { 43, 150, 42, 44 }, &ed.peakLightStrip, 66 },
        { &ed.levelMeter, { 92, 144, 154, 98 }, &ed.levelMeterStrip, 65 },
    };

    // The deepest component under the point may be a child of the control, such as the label
    // inside a combo box, so a descendant counts as a hit as well.
    const auto hits = [&ed] (juce::Point<int> point, juce::Component& target)
    {
        auto* hit = ed.getComponentAt (point);
        return hit == &target || target.isParentOf (hit);
    };

    for (const auto& [control, drawn, picture, frames] : places)
    {
        SCOPED_TRACE (control->getName() + " " + drawn.toString());
        EXPECT_EQ (control->getBounds(), drawn);
        EXPECT_TRUE (control->isVisible());
        EXPECT_TRUE (hits (drawn.getCentre(), *control)) << "nothing lies over it";

        if (picture != nullptr)
        {
            // Stops the test here, as the size of an invalid image would say nothing.
            ASSERT_TRUE (picture->isValid());
            // For the bass knob, a strip 120 wide and 65 * 113 = 7345 high gives a frame of 120 x
            // 113, the size of the control.
            EXPECT_EQ (juce::Rectangle<int> (picture->getWidth(), picture->getHeight() / frames), drawn.withZeroOrigin());
        }
    }

    // The background shows from its fifth row down to the editor's bottom edge and lets the clicks
    // through to the editor, whose border plays the click sounds.
    EXPECT_EQ (ed.background.getBounds(), juce::Rectangle<int> (0, -4, 800, 470));
    // The picture is four rows taller than the editor. Placed at y = -4 it loses those rows at the
    // top and ends at -4 + 470 = 466, the editor's height.
    EXPECT_EQ (ed.backgroundImage.getBounds(), juce::Rectangle<int> (800, 470));
    // This point lies below every control, so only the background could take the press away from
    // the editor.
    EXPECT_EQ (ed.getComponentAt (20, 440), &ed);
    EXPECT_EQ (ed.getIndexOfChildComponent (&ed.background), 0) << "drawn beneath every control";

    // The two overlays cover the whole editor, hidden until shown, and then over every control.
    ASSERT_EQ (ed.getNumChildComponents(), (int) std::size (places) + 3);

    for (auto* overlay : std::initializer_list<juce::Component*> { &ed.aboutWindow, &ed.presetNameWindow })
    {
        EXPECT_EQ (overlay->getBounds(), ed.getLocalBounds());
        EXPECT_FALSE (overlay->isVisible());
        // One overlay is shown at a time and hidden again after its checks, so neither can cover
        // for the other.
        overlay->setVisible (true);

        for (const auto& place : places)
            EXPECT_TRUE (hits (place.drawn.getCentre(), *overlay)) << place.control->getName();

        overlay->setVisible (false);
    }

    // Both start as true, so the check on clicks passes only if the call really cleared it.
    bool clicks = true, childClicks = true;
    ed.background.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (ed.levelMeter.isEnabled());
    EXPECT_FALSE (ed.peakLight.isEnabled());
    // These maxima are also the values the two indicators stop at when the envelopes are loud, as
    // the timer tests show.
    EXPECT_EQ (ed.levelMeter.getMaximum(), 1.41);
    EXPECT_EQ (ed.peakLight.getMaximum(), 1.0);
    EXPECT_TRUE (ed.isTimerRunning());
    // In milliseconds, so the editor refreshes 25 times a second.
    EXPECT_EQ (ed.getTimerInterval(), 40);
    EXPECT_EQ (ed.presetBox.getTextWhenNothingSelected(), "No preset loaded...");
    // Compared by address: the editor and the global default must share the very same object, so
    // that windows opened outside the editor's component tree take on its colours too. The preset
    // box alone is checked for a look of its own.
    EXPECT_EQ (&ed.getLookAndFeel(), &ed.menuLookAndFeel);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &ed.menuLookAndFeel);
    EXPECT_EQ (&ed.presetBox.getLookAndFeel(), &ed.comboLookAndFeel);
}

TEST_F (EditorFixture, ColoursOnBothLookAndFeelsAndThePresetBox)
{
    auto& ed = openEditor();
    using PM = juce::PopupMenu;
    // Both look-and-feels must carry the same menu colours, because the preset box uses one and
    // the rest of the editor the other; their popups would differ otherwise.
    const std::pair<int, juce::uint32> menuColours[] = {
        { PM::backgroundColourId, 0xff2f3131 },
        { PM::textColourId, 0xffa4aab6 },
        { PM::highlightedBackgroundColourId, 0xff6a6b6b },
        { PM::highlightedTextColourId, 0xffbec2ca },
        { PM::headerTextColourId, 0xffd9dde4 },
    };
    for (const auto& [id, argb] : menuColours)
    {
        EXPECT_EQ (ed.menuLookAndFeel.findColour (id).getARGB(), argb) << std::hex << id;
        EXPECT_EQ (ed.comboLookAndFeel.findColour (id).getARGB(), argb) << std::hex << id;
    }

    EXPECT_EQ (ed.menuLookAndFeel.findColour (juce::BubbleComponent::backgroundColourId).getARGB(), 0xffffffffu);
    EXPECT_EQ (ed.menuLookAndFeel.findColour (juce::BubbleComponent::outlineColourId).getARGB(), 0xff000000u);
    EXPECT_EQ (ed.menuLookAndFeel.findColour (juce::TooltipWindow::textColourId).getARGB(), 0xff000000u);
    EXPECT_EQ (ed.presetBox.findColour (juce::ComboBox::backgroundColourId).getARGB(), 0xff303333u);
    EXPECT_EQ (ed.presetBox.findColour (juce::ComboBox::textColourId).getARGB(), 0xffa4aab6u);
    // An ARGB value of 0 has zero alpha, so these parts of the box are fully transparent.
    for (const auto id : { juce::ComboBox::outlineColourId, juce::ComboBox::buttonColourId, juce::ComboBox::arrowColourId })
        EXPECT_EQ (ed.presetBox.findColour (id).getARGB(), 0u);
}

TEST_F (EditorFixture, OpensWithTheProcessorsStateAndLockIndices)
{
    struct Case
    {
        bool bypassed;
        float decay, envelope;
        // The one entry of lockFlags that is set. Index 3 belongs to the noise knob and 6 to the
        // decay switch.
        int lockedIndex;
        const char* presetName;
    };
    // The values 0.5 and 0.51 sit on either side of the switches' threshold, and the second case
    // swaps them, so each switch is seen both off at exactly 0.5 and on just above it.
    const Case cases[] = {
        { true, 0.5f, 0.51f, 3, "" },
        { false, 0.51f, 0.5f, 6, "no such preset" },
    };

    for (const auto& c : cases)
    {
        // The state is set before the editor exists, because the test is about what the
        // constructor reads.
        processor.decayParam->setValueNotifyingHost (c.decay);
        processor.noiseEnvelopeParam->setValueNotifyingHost (c.envelope);
        processor.bypassParam->setValueNotifyingHost (c.bypassed ? 1.0f : 0.0f);
        // All eight flags are written, which also clears the one left by the previous case.
        for (int i = 0; i < 8; ++i)
            processor.lockFlags[i] = (i == c.lockedIndex);
        processor.currentPresetName = c.presetName;

        auto& ed = openEditor();
        SCOPED_TRACE (c.presetName);
        // The bypass button works the other way round from its parameter: it is on while the
        // effect is not bypassed.
        EXPECT_EQ (ed.bypassButton.getToggleState(), ! c.bypassed);
        EXPECT_EQ (ed.decaySwitch.getToggleState(), c.decay > 0.5f);
        EXPECT_EQ (ed.envelopeSwitch.getToggleState(), c.envelope > 0.5f);
        EXPECT_EQ (ed.noiseKnob.randomLocked, c.lockedIndex == 3);
        EXPECT_EQ (ed.decaySwitch.randomLocked, c.lockedIndex == 6);
        EXPECT_FALSE (ed.bassKnob.randomLocked);
        EXPECT_EQ (ed.presetBox.getText(), c.presetName);
        // An id of 0 means that no item is selected; the name appears as plain text only.
        EXPECT_EQ (ed.presetBox.getSelectedId(), 0);
        EXPECT_EQ (ed.mixKnob.getValue(), processor.reverbMixParam->getValue());

        // A combo box can send its change message asynchronously, so the queue has to run before
        // the name is checked for an unwanted preset load.
        MessagePump::run (10);
        EXPECT_EQ (processor.currentPresetName, c.presetName) << "building the editor loads nothing";
        // Closed before the next case changes the parameters, so no old editor can react to them.
        editor.reset();
    }
}

TEST_F (EditorFixture, RandomizerDrawsOnlyForUnlockedControlsInLockOrder)
{
    auto& ed = openEditor();
    ed.actionListenerCallback ("lockAll");
    const auto before = allValues();
    // The seed makes the number of draws visible: if nothing was drawn, the next integer is the
    // first one a fresh generator with seed 7 yields.
    ed.random.setSeed (7);
    ed.randomizeParameters();
    EXPECT_EQ (allValues(), before);
    EXPECT_EQ (ed.random.nextInt(), juce::Random (7).nextInt()) << "locked controls draw nothing";

    ed.noiseKnob.setRandomLocked (false);
    ed.random.setSeed (7);
    ed.randomizeParameters();
    juce::Random reference (7);
    // The draw is cut down to a hundredth, not rounded: 0.4567 becomes 0.45. Exact equality holds
    // only while the editor does the same float arithmetic.
    const float expectedNoise = std::floor (reference.nextFloat() * 100.0f) / 100.0f;
    EXPECT_EQ (processor.noiseParam->getValue(), expectedNoise);
    // Equal only if both generators have advanced by the same single draw.
    EXPECT_EQ (ed.random.nextInt(), reference.nextInt()) << "exactly one draw";

    ed.actionListenerCallback ("unLockAll");
    // Bypass is set to 1 so that a randomizer that touched it would show up in the rounds below.
    processor.bypassParam->setValueNotifyingHost (1.0f);
    for (int round = 0; round < 20; ++round)
    {
        ed.randomizeParameters();
        // This covers parameters the randomizer leaves alone as well, so their values must lie on
        // a hundredth too.
        for (auto* parameter : processor.getParameters())
            EXPECT_TRUE (isMultipleOfHundredth (parameter->getValue())) << parameter->getName (20);
        EXPECT_EQ (processor.bypassParam->getValue(), 1.0f);
    }
}

TEST_F (EditorFixture, BorderPressesTriggerTheNextClickSample)
{
    struct Press
    {
        int x, y;
        bool fires;
    };
    // The pairs mark the edges of the quiet inner area, x from 40 to 760 and y from 40 to 426,
    // both ends included. A press just outside, such as x = 761 or y = 39, fires.
    const Press presses[] = {
        { 20, 200, true },
        { 200, 120, false },
        { 760, 200, false },
        { 761, 200, true },
        { 400, 426, false },
        { 400, 427, true },
        { 39, 300, true },
        { 40, 300, false },
        { 300, 39, true },
        { 300, 40, false },
    };

    auto& ed = openEditor();
    int expectedIndex = processor.clickIndex;

    for (const auto& press : presses)
    {
        // Reset before each press: a flag left from the last one would hide a miss, and the
        // position of 5.0 makes the rewind to 0 visible.
        processor.clickActive = false;
        processor.clickPosition = 5.0;
        ed.mouseDown (pressAt (ed, press.x, press.y));
        SCOPED_TRACE (juce::String (press.x) + ", " + juce::String (press.y));
        EXPECT_EQ ((bool) processor.clickActive, press.fires);
        if (press.fires)
        {
            // Six samples in a cycle: 5 is followed by 0. Presses that do not fire leave the index
            // where it was.
            expectedIndex = (expectedIndex + 1) % 6;
            EXPECT_EQ (processor.clickPosition, 0.0);
            EXPECT_GE (processor.clickSpeedOffset, 0.0);
            EXPECT_LT (processor.clickSpeedOffset, 0.31);
        }
        EXPECT_EQ (processor.clickIndex, expectedIndex);
    }

    // A processor of its own, so the sequence starts from the initial index. The index moves on
    // before it is recorded, so the first press gives 1, and seven presses are enough to see the
    // wrap through 0.
    NimbravoxAudioProcessor fresh;
    NimbravoxAudioProcessorEditor freshEditor (fresh);
    std::vector<int> played;
    for (int i = 0; i < 7; ++i)
    {
        freshEditor.mouseDown (pressAt (freshEditor, 5, 5));
        played.push_back (fresh.clickIndex);
    }
    EXPECT_EQ (played, (std::vector<int> { 1, 2, 3, 4, 5, 0, 1 }));
}

TEST_F (EditorFixture, MeterAndPeakLightRestOnEnvelopesThatAreNoNumbers)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // One bad channel is enough to rest both indicators, even beside an ordinary 0.5. In the last
    // pair the infinities have opposite signs, so adding them gives NaN.
    const std::pair<double, double> envelopes[] = { { nan, nan }, { nan, 0.5 }, { inf, 0.1 }, { -inf, 0.0 }, { inf, -inf } };

    auto& ed = openEditor();
    for (const auto& [e0, e1] : envelopes)
    {
        processor.meterFollower.setEnvelope (0, e0);
        processor.meterFollower.setEnvelope (1, e1);
        ed.timerCallback();
        MessagePump::run (20); // the widgets' own notifications go out and end
        EXPECT_EQ (ed.levelMeter.getValue(), 0.0) << e0 << " " << e1;
        EXPECT_EQ (ed.peakLight.getValue(), 0.0) << e0 << " " << e1;
    }

    // Finite levels must work straight after the bad ones, so no NaN may linger in the widgets.
    // The mean 0.6 times 2.5 is 1.5, which is capped at 1.41.
    processor.meterFollower.setEnvelope (0, 0.6);
    processor.meterFollower.setEnvelope (1, 0.6);
    ed.timerCallback();
    EXPECT_NEAR (ed.levelMeter.getValue(), 1.41, 1.0e-9) << "a number moves the needle again";
}

TEST_F (EditorFixture, TimerTickShowsMeterPeakSwitchesAndCopiesLocks)
{
    struct Level
    {
        double envelope0, envelope1, meter, peak;
    };
    // The meter values follow the mean of both envelopes times 2.5, capped at 1.41: 0.1 and 0.3
    // give 0.2 * 2.5 = 0.5, while 10 and 0 give 12.5 and hit the cap. The row of zeros after the
    // loudest one shows that both indicators fall back in a single tick.
    const Level levels[] = {
        { 0.352, 0.352, 0.88, 0.0 },
        { 0.8, 0.8, 1.41, 1.0 },
        { 0.6, 0.6, 1.41, 0.62 },
        { 10.0, 0.0, 1.41, 1.0 },
        { 0.0, 0.0, 0.0, 0.0 },
        { 0.1, 0.3, 0.5, 0.0 },
    };

    auto& ed = openEditor();
    for (const auto& level : levels)
    {
        processor.meterFollower.setEnvelope (0, level.envelope0);
        processor.meterFollower.setEnvelope (1, level.envelope1);
        ed.timerCallback();
        SCOPED_TRACE (level.envelope0);
        EXPECT_NEAR (ed.levelMeter.getValue(), level.meter, 1.0e-9);
        EXPECT_NEAR (ed.peakLight.getValue(), level.peak, 1.0e-9);
    }

    // Exactly 0.5 is read differently by the two kinds of control: the decay switch stays off, but
    // bypass already counts as engaged, so its inverted button goes off.
    processor.decayParam->setValueNotifyingHost (0.5f);
    processor.noiseEnvelopeParam->setValueNotifyingHost (0.75f);
    processor.bypassParam->setValueNotifyingHost (0.5f);
    processor.trebleParam->setValueNotifyingHost (0.25f);
    // Only the control is locked here; the tick has to carry the lock to index 3 of the
    // processor's flags.
    ed.noiseKnob.setRandomLocked (true);
    ed.timerCallback();
    EXPECT_FALSE (ed.decaySwitch.getToggleState());
    EXPECT_TRUE (ed.envelopeSwitch.getToggleState());
    EXPECT_FALSE (ed.bypassButton.getToggleState());
    EXPECT_FLOAT_EQ ((float) ed.trebleKnob.getValue(), 0.25f);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ ((bool) processor.lockFlags[i], i == 3) << i;

    // A flag written straight to the processor lasts only until the next tick, which overwrites it
    // from the unlocked control. While the editor is open, a lock has to be changed through its
    // control.
    processor.lockFlags[5] = true;
    ed.timerCallback();
    EXPECT_FALSE (processor.lockFlags[5]) << "the open editor's controls are the authority";
}

TEST_F (EditorFixture, OptionsMenuToggleAndRebuild)
{
    auto& ed = openEditor();
    // Reads the tick from the menu as it was last built, not from the processor, so a menu that
    // was not rebuilt shows up. An unknown id is reported as a failure instead of passing as
    // unticked.
    auto ticked = [&ed] (int id)
    {
        for (juce::PopupMenu::MenuItemIterator it (ed.optionsMenu); it.next();)
            if (it.getItem().itemID == id)
                return it.getItem().isTicked;
        ADD_FAILURE() << "no item " << id;
        return false;
    };

    // The HQ setting is held as a number, with 0 for off. Its starting value is kept because the
    // test accepts either one; choosing the item twice must bring it back.
    const double hqBefore = processor.hqEnabled;
    EXPECT_EQ (ticked (2102), hqBefore != 0.0);
    ed.optionsMenuChosen (2102);
    EXPECT_EQ ((double) processor.hqEnabled, hqBefore == 0.0 ? 1.0 : 0.0);
    EXPECT_EQ (ticked (2102), processor.hqEnabled != 0.0);
    ed.optionsMenuChosen (2102);
    EXPECT_EQ ((double) processor.hqEnabled, hqBefore);

    for (const int id : { 2100, 2101 })
    {
        ed.optionsMenuChosen (id);
        EXPECT_TRUE (ticked (id));
    }
    EXPECT_TRUE (processor.limiterEnabled);
    EXPECT_TRUE (processor.monoEnabled);

    // Dismissal changes nothing and rebuilds nothing: a change made elsewhere stays unshown.
    processor.monoEnabled = false;
    ed.imageButtonMenuCallback (0, &ed.optionsButton, &ed);
    EXPECT_TRUE (ticked (2101));
    // A nonzero result rebuilds the menu even though this id is none of the options tested here,
    // and the stale tick disappears.
    ed.imageButtonMenuCallback (9999, &ed.optionsButton, &ed);
    EXPECT_FALSE (ticked (2101));

    // Separators are written as "-", so one comparison covers both the wording and the order of
    // the items.
    std::vector<juce::String> texts;
    for (juce::PopupMenu::MenuItemIterator it (ed.optionsMenu); it.next();)
        texts.push_back (it.getItem().isSeparator ? "-" : it.getItem().text);
    EXPECT_EQ (texts, (std::vector<juce::String> { "HQ Mode", "Limiter", "Mono (L+R)", "-", "Visit Online Manual", "About" }));

    ed.imageButtonMenuCallback (2002, &ed.optionsButton, &ed);
    EXPECT_TRUE (ed.aboutWindow.isVisible());
}

TEST_F (EditorFixture, ButtonsAndLockMessages)
{
    auto& ed = openEditor();

    // A real click flips the button before the listener hears of it. The test sets the state
    // silently and then calls the handler itself, so the handler runs once with the state it would
    // find.
    ed.bypassButton.setToggleState (false, juce::dontSendNotification);
    ed.buttonClicked (&ed.bypassButton);
    EXPECT_EQ (processor.bypassParam->getValue(), 1.0f);
    ed.bypassButton.setToggleState (true, juce::dontSendNotification);
    ed.buttonClicked (&ed.bypassButton);
    EXPECT_EQ (processor.bypassParam->getValue(), 0.0f);

    // Unlike bypass, these switches map directly: off writes 0 and on writes 1.
    ed.decaySwitch.setToggleState (false, juce::dontSendNotification);
    ed.buttonClicked (&ed.decaySwitch);
    EXPECT_EQ (processor.decayParam->getValue(), 0.0f);
    ed.envelopeSwitch.setToggleState (true, juce::dontSendNotification);
    ed.buttonClicked (&ed.envelopeSwitch);
    EXPECT_EQ (processor.noiseEnvelopeParam->getValue(), 1.0f);

    // No tick is run here, so the flags must be filled by the message handler itself.
    ed.actionListenerCallback ("lockAll");
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE (processor.lockFlags[i]) << i;
    EXPECT_TRUE (ed.envelopeSwitch.randomLocked);
    ed.actionListenerCallback ("lockUpdate");
    ed.actionListenerCallback ("unLockAll");
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE (processor.lockFlags[i]) << i;

    // Text that was typed rather than picked from the list; saving then asks for the name in the
    // overlay.
    ed.presetBox.setText ("typed here", juce::dontSendNotification);
    ed.buttonClicked (&ed.savePresetButton);
    EXPECT_TRUE (ed.presetNameWindow.isVisible());
}

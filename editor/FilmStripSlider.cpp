/*
 * Shows a slider's value as one picture out of a vertical strip and, once a parameter is attached,
 * lets the user edit it. A press is sorted first: Alt resets, the menu gesture opens the lock
 * menu, and anything else goes to the framework's slider with an optional value bubble. The bubble
 * belongs to the slider but deletes itself through its own timer, so code here tests valueBubble
 * before using it. Changes reach the parameter through the owner's listener, which also opens and
 * closes the gesture kept here.
 */
#include "editor/FilmStripSlider.h"
#include "editor/RandomizerLockMenu.h"

#include <cmath>

FilmStripSlider::PopupDisplayComponent::PopupDisplayComponent (FilmStripSlider& ownerToUse)
    : owner (ownerToUse),
      font (ownerToUse.getLookAndFeel().getSliderPopupFont (ownerToUse))
{
    setAlwaysOnTop (true);
    setAllowedPlacement (owner.getLookAndFeel().getSliderPopupPlacement (owner));
    setLookAndFeel (&owner.getLookAndFeel());
    setAlpha (0.8f);
}

FilmStripSlider::PopupDisplayComponent::~PopupDisplayComponent()
{
    setLookAndFeel (nullptr);
}

void FilmStripSlider::PopupDisplayComponent::getContentSize (int& width, int& height)
{
    // The 18 px are side padding for the measured text. The height is 1.6 times the font's, cut to
    // whole pixels: a 14-point font gives 22.
    width = (int) std::ceil (font.getStringWidthFloat (text)) + 18;
    height = (int) (font.getHeight() * 1.6f);
}

void FilmStripSlider::PopupDisplayComponent::paintContent (juce::Graphics& g, int width, int height)
{
    g.setFont (font);
    g.setColour (owner.findColour (juce::TooltipWindow::textColourId, true));
    g.drawFittedText (text, juce::Rectangle<int> (width, height), juce::Justification::centred, 1);
}

void FilmStripSlider::PopupDisplayComponent::timerCallback()
{
    owner.valueBubble.reset(); // deletes this: nothing may touch members after it
}

void FilmStripSlider::PopupDisplayComponent::updatePosition (const juce::String& newText)
{
    // Stored before placing, because setPosition asks getContentSize for the bubble's size and
    // that measures this text.
    text = newText;

    // Without a parent the bubble is never seen; placing it would ask for the monitors, which a headless
    // process does not have.
    if (getParentComponent() != nullptr)
        setPosition (&owner);

    repaint();
}

//==============================================================================
FilmStripSlider::FilmStripSlider()
    : closedPadlock (RandomizerLockMenu::loadClosedPadlock()),
      openPadlock (RandomizerLockMenu::loadOpenPadlock())
{
    // Until the owner calls setRandomLocked the menu holds only the flipping item.
    randomizerMenu.addItem (RandomizerLockMenu::lockRandom, "Lock Random", true, false, openPadlock);
}

FilmStripSlider::~FilmStripSlider()
{
    // The gesture ends while the parameter pointer is still at hand, and the bubble goes while the
    // slider it refers to is still whole.
    endParameterGesture();
    juce::PopupMenu::dismissAllActiveMenus();
    valueBubble.reset();
}

void FilmStripSlider::setFilmStrip (juce::Image newStrip, int newNumFrames)
{
    strip = newStrip;

    if (strip.isValid() && newNumFrames > 0)
    {
        numFrames = newNumFrames;
        maxFrameIndex = numFrames - 1;
        frameWidth = strip.getWidth();
        // Whole-number division: a strip 6500 px high with 65 frames gives 100 px each, and
        // leftover rows at the bottom are not drawn.
        frameHeight = strip.getHeight() / numFrames;
    }
    else
    {
        numFrames = 0;
        maxFrameIndex = 0;
    }

    repaint();
}

void FilmStripSlider::attachParameter (juce::AudioProcessorParameter* newParameter)
{
    parameter = newParameter;
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    juce::Slider::setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // Set before the value, which is clipped and snapped to the range in force: 0.1234 becomes
    // 0.123.
    setRange (0.0, 1.0, 0.001);

    if (parameter != nullptr)
    {
        setValue (parameter->getValue(), juce::dontSendNotification);
        juce::Slider::setDoubleClickReturnValue (true, parameter->getDefaultValue());
    }

    menuEnabled = true;
}

void FilmStripSlider::setRandomLocked (bool locked)
{
    RandomizerLockMenu::rebuild (randomizerMenu, locked, closedPadlock, openPadlock);
    randomLocked = locked;
}

void FilmStripSlider::beginParameterGesture()
{
    if (parameter == nullptr || gestureOpen)
        return;

    // Set before the call, so a nested begin finds the gesture open and returns;
    // endParameterGesture clears it first in the same way.
    gestureOpen = true;
    parameter->beginChangeGesture();
}

void FilmStripSlider::endParameterGesture()
{
    if (parameter == nullptr || ! gestureOpen)
        return;

    gestureOpen = false;
    parameter->endChangeGesture();
}

void FilmStripSlider::randomizerMenuChosen (int result)
{
    RandomizerLockMenu::choose (*this, result);
}

int FilmStripSlider::getFrameIndex() const
{
    const auto range = getRange();

    if (range.getLength() <= 0.0)
        return 0;

    // The cast rounds down, so the last frame shows only at the very maximum: with 65 frames, 0.5
    // gives frame 32, 0.999 gives 63 and 1.0 gives 64.
    return (int) ((getValue() - range.getStart()) / range.getLength() * (double) maxFrameIndex);
}

void FilmStripSlider::createValueBubble()
{
    // Replaces a bubble left from an earlier wheel move, and with it that bubble's pending close
    // timer.
    valueBubble = std::make_unique<PopupDisplayComponent> (*this);

    if (bubbleParent != nullptr)
        bubbleParent->addChildComponent (valueBubble.get(), -1);

    valueBubble->setVisible (true);
}

void FilmStripSlider::updateValueBubble()
{
    if (valueBubble != nullptr)
        valueBubble->updatePosition (getTextFromValue (getValue()));
}

void FilmStripSlider::mouseDown (const juce::MouseEvent& e)
{
    const auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();

    // Tested before the menu gesture, so Alt wins when both apply. The framework's double-click
    // handler does the reset, using the return value set in attachParameter.
    if (mods.isAltDown())
    {
        juce::Slider::mouseDoubleClick (e);
        return;
    }

    if (RandomizerLockMenu::isMenuGesture())
    {
        if (menuEnabled)
            RandomizerLockMenu::show (*this);
        return;
    }

    if (showValueBubble)
        createValueBubble();

    updateValueBubble();
    juce::Slider::mouseDown (e);
}

void FilmStripSlider::mouseDrag (const juce::MouseEvent& e)
{
    updateValueBubble();
    juce::Slider::mouseDrag (e);
}

void FilmStripSlider::mouseUp (const juce::MouseEvent& e)
{
    // Leaves the bubble up for another 50 ms; its timer callback then deletes it.
    if (valueBubble != nullptr)
        valueBubble->startTimer (50);

    juce::Slider::mouseUp (e);
}

void FilmStripSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (showValueBubble && valueBubble == nullptr)
        createValueBubble();

    juce::Slider::mouseWheelMove (e, wheel);

    if (valueBubble != nullptr)
    {
        // Comes after the wheel has been handled, so the bubble shows the new value. Each further
        // move restarts the 500 ms, and the bubble closes half a second after the last one.
        updateValueBubble();
        valueBubble->startTimer (500);
    }
}

void FilmStripSlider::paint (juce::Graphics& g)
{
    if (! strip.isValid() || numFrames <= 0)
        return;

    g.drawImage (strip, 0, 0, getWidth(), getHeight(),
                 0, getFrameIndex() * frameHeight, frameWidth, frameHeight);
}

juce::String FilmStripSlider::getTextFromValue (double value)
{
    if (parameter == nullptr)
        return "na";

    return parameter->getText ((float) value, 4);
}

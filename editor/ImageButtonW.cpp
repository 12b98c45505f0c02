#include "editor/ImageButtonW.h"
#include "editor/RandomizerLockMenu.h"

ImageButtonW::ImageButtonW()
    : juce::ImageButton (juce::String()),
      closedPadlock (RandomizerLockMenu::loadClosedPadlock()),
      openPadlock (RandomizerLockMenu::loadOpenPadlock())
{
    setRandomLocked (false);
}

// A menu still open delivers nothing: its callback holds only a weak reference to this button.
ImageButtonW::~ImageButtonW() = default;

void ImageButtonW::setRandomLocked (bool locked)
{
    RandomizerLockMenu::rebuild (randomizerMenu, locked, closedPadlock, openPadlock);
    randomLocked = locked;
}

void ImageButtonW::randomizerMenuChosen (int result)
{
    RandomizerLockMenu::choose (*this, result);
}

void ImageButtonW::mouseDown (const juce::MouseEvent& e)
{
    swallowingPress = RandomizerLockMenu::isMenuGesture();

    if (swallowingPress)
    {
        // Neither pressed, clicked nor toggled: the focus this press gave the button already marked it down.
        setState (juce::Button::buttonNormal);

        if (menuEnabled)
            RandomizerLockMenu::show (*this);
        return;
    }

    juce::Button::mouseDown (e);
}

void ImageButtonW::mouseDrag (const juce::MouseEvent& e)
{
    if (! swallowingPress)
        juce::Button::mouseDrag (e);
}

void ImageButtonW::mouseUp (const juce::MouseEvent& e)
{
    if (swallowingPress)
    {
        swallowingPress = false;
        setState (juce::Button::buttonNormal);
        return;
    }

    juce::Button::mouseUp (e);
}

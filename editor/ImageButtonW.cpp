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
    if (RandomizerLockMenu::isMenuGesture())
    {
        // Neither pressed, clicked nor toggled: the lock gesture never reaches the button.
        if (menuEnabled)
            RandomizerLockMenu::show (*this);
        return;
    }

    juce::Button::mouseDown (e);
}

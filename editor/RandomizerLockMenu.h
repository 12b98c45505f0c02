#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The "Randomizer" lock menu that the knobs and the two switches share. A control using it has the public
    members `menuEnabled`, `randomizerMenu`, `randomLocked`, `closedPadlock` and `openPadlock`, a
    `setRandomLocked (bool)` and `sendActionMessage` (it is a juce::ActionBroadcaster). Message thread only. */
namespace RandomizerLockMenu
{
enum ItemId
{
    lockRandom = 4,
    unlockRandom = 5,
    lockAll = 6,
    unlockAll = 7
};

// What a control sends its action listeners (the editor) for "Lock All" and "Unlock All".
inline constexpr const char* lockAllMessage = "lockAll";
inline constexpr const char* unlockAllMessage = "unLockAll";

/** Decodes the embedded 12 x 12 padlocks; a picture that fails to decode is a null image (no icon). */
juce::Image loadClosedPadlock();
juce::Image loadOpenPadlock();

/** Header, the item that flips the flag, a separator, "Lock All" and "Unlock All". */
void rebuild (juce::PopupMenu& menu, bool locked, const juce::Image& closedPadlock, const juce::Image& openPadlock);

/** Right button or Ctrl, read from the real-time state, not from the event (right-click and Ctrl-click
        are one gesture). */
bool isMenuGesture();

/** Applies a chosen item: flips the flag, or asks the editor to lock or unlock every control. */
template <typename Control>
void choose (Control& control, int result)
{
    switch (result)
    {
        case lockRandom: control.setRandomLocked (true); break;
        case unlockRandom: control.setRandomLocked (false); break;
        case lockAll: control.sendActionMessage (lockAllMessage); break;
        case unlockAll: control.sendActionMessage (unlockAllMessage); break;
        default: break;
    }
}

template <typename Control>
void menuCallback (int result, Control* control)
{
    if (result != 0 && control != nullptr)
        control->randomizerMenuChosen (result);
}

/** Shows the menu at the mouse; the result reaches the control only while it still exists and only
        when something was chosen. */
template <typename Control>
void show (Control& control)
{
    control.randomizerMenu.showMenuAsync (juce::PopupMenu::Options(),
                                          juce::ModalCallbackFunction::forComponent (menuCallback<Control>, &control));
}
}

/*
 * Builds the shared lock menu from a control's current lock state and tells whether a press should
 * open it; the chosen item's ID then goes to choose() in the header, which acts on it.
 */
#include "editor/RandomizerLockMenu.h"

#include <NimbravoxImages.h>

namespace RandomizerLockMenu
{
juce::Image loadClosedPadlock()
{
    return juce::ImageFileFormat::loadFrom (NimbravoxImages::padlock_closed_png,
                                            (size_t) NimbravoxImages::padlock_closed_pngSize);
}

juce::Image loadOpenPadlock()
{
    return juce::ImageFileFormat::loadFrom (NimbravoxImages::padlock_open_png,
                                            (size_t) NimbravoxImages::padlock_open_pngSize);
}

void rebuild (juce::PopupMenu& menu, bool locked, const juce::Image& closedPadlock, const juce::Image& openPadlock)
{
    menu.clear();
    menu.addSectionHeader ("Randomizer");

    // One of the two flipping items is added, so its ID already carries the new state, while its
    // padlock shows the present one.
    if (locked)
        menu.addItem (unlockRandom, "Unlock Random", true, false, closedPadlock);
    else
        menu.addItem (lockRandom, "Lock Random", true, false, openPadlock);

    menu.addSeparator();
    menu.addItem (lockAll, "Lock All");
    menu.addItem (unlockAll, "Unlock All");
}

bool isMenuGesture()
{
    const auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();
    return mods.isRightButtonDown() || mods.isCtrlDown();
}
}

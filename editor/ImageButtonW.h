#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's image button. With `menuEnabled` a right-click or Ctrl-click (read in real time) opens the
    "Randomizer" lock menu instead of pressing the button; without it such a press does nothing at all.
    Message thread only. */
class ImageButtonW : public juce::ImageButton,
                     public juce::ActionBroadcaster
{
public:
    ImageButtonW();
    ~ImageButtonW() override;

    /** Rebuilds the lock menu for the new state and stores the flag; sends nothing. */
    void setRandomLocked (bool locked);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    bool menuEnabled = false; // written by the owner
    juce::PopupMenu randomizerMenu;
    bool randomLocked = false; // read by the owner
    juce::Image closedPadlock;
    juce::Image openPadlock;

    void randomizerMenuChosen (int result);

private:
    // A lock-gesture press is kept from the framework button to its release: the framework would otherwise
    // press (and click) the button from the focus change or a drag of that press.
    bool swallowingPress = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageButtonW)
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's look-and-feel (and the process-wide default while an editor lives): flat popup-menu rows
    inset 5 px left and right, a 14 px menu font that is never shrunk, and a combo box that draws nothing
    but its label. Colours come from the colour table the editor fills. Message thread only. */
class mLookAndFeel : public juce::LookAndFeel_V3
{
public:
    mLookAndFeel() = default;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    int getDefaultMenuBarHeight() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (mLookAndFeel)
};

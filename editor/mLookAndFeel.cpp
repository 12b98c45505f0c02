/*
 * Passes menu rows and combo box labels on to MenuItemDrawing with this look's own inset and
 * fonts. Ideal row sizes are not overridden, so they come from the base class.
 */
#include "editor/mLookAndFeel.h"
#include "editor/MenuItemDrawing.h"

void mLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                      bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                      const juce::String& text, const juce::String& shortcutKeyText,
                                      const juce::Drawable* icon, const juce::Colour* textColour)
{
    // Only the sides are inset; the full height is kept, so the inset rectangles of neighbouring
    // rows leave no vertical gap between them.
    MenuItemDrawing::drawItem (*this, g, area, area.reduced (5, 0), isSeparator, isActive, isHighlighted,
                               isTicked, hasSubMenu, text, shortcutKeyText, icon, textColour);
}

juce::Font mLookAndFeel::getPopupMenuFont() { return juce::Font (14.0f); }
int mLookAndFeel::getDefaultMenuBarHeight() { return 22; }
juce::Font mLookAndFeel::getComboBoxFont (juce::ComboBox&) { return juce::Font (14.0f); }

void mLookAndFeel::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&) {}

void mLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    MenuItemDrawing::positionComboBoxText (*this, box, label);
}

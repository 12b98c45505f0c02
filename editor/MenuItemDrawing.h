#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Drawing shared by the editor's two look-and-feels; they differ only in the insets passed here. */
namespace MenuItemDrawing
{
/** Paints one popup-menu row. `itemArea` is the working rectangle of a normal item (already inset by the
        caller); separators always use the item rectangle less 5 px left and right. The font is used at its own
        height, never shrunk to the row. */
void drawItem (juce::LookAndFeel& lookAndFeel, juce::Graphics& g, const juce::Rectangle<int>& area,
               juce::Rectangle<int> itemArea, bool isSeparator, bool isActive, bool isHighlighted,
               bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
               const juce::Drawable* icon, const juce::Colour* textColour);

/** The preset box shows only its label, spanning the whole box: no arrow column. */
void positionComboBoxText (juce::LookAndFeel& lookAndFeel, juce::ComboBox& box, juce::Label& label);
}

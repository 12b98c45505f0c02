/*
 * Gives a drop-down list compact rows by fixing their height here and handing the drawing and
 * label placement to MenuItemDrawing, which gets this object as its first argument. The menu font
 * set here is also the one that row widths are measured with.
 */
#include "editor/cLookAndFeel.h"
#include "editor/MenuItemDrawing.h"

#include <cmath>

void cLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                      bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                      const juce::String& text, const juce::String& shortcutKeyText,
                                      const juce::Drawable* icon, const juce::Colour* textColour)
{
    MenuItemDrawing::drawItem (*this, g, area, area.reduced (1), isSeparator, isActive, isHighlighted,
                               isTicked, hasSubMenu, text, shortcutKeyText, icon, textColour);
}

juce::Font cLookAndFeel::getPopupMenuFont() { return juce::Font (12.0f); }
int cLookAndFeel::getDefaultMenuBarHeight() { return 20; }
juce::Font cLookAndFeel::getComboBoxFont (juce::ComboBox&) { return juce::Font (14.0f); }

void cLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                              int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        // A separator takes half the standard height, so 18 gives 9, or 10 when no standard height
        // is given.
        idealWidth = 50;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    auto font = getPopupMenuFont();

    // The cap affects only the measured width: a standard height of 13 measures the text at 10 px
    // instead of 12.
    if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight / 1.3f)
        font.setHeight ((float) standardMenuItemHeight / 1.3f);

    // The list keeps its compact rows even when the box asks for the height of its own label.
    idealHeight = itemHeight;
    // Rounding up avoids a row narrower than its text; one row height is added per side, so 40.2
    // px of text gives 41 + 36 = 77.
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 2 * itemHeight;
}

void cLookAndFeel::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&) {}

void cLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    MenuItemDrawing::positionComboBoxText (*this, box, label);
}

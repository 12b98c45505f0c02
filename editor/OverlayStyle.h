#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look that the About window and the preset-name window share: a translucent veil over the whole
    editor and a centred dark panel with rounded corners. */
namespace OverlayStyle
{
const juce::Colour panelColour { 0xff1a1a19 };
const juce::Colour veilColour = panelColour.brighter (0.4f).withAlpha (0.4f); // 0x665b5b5a
constexpr float cornerSize = 6.0f;

/** The panel's corner for a window of the given size; integer division, no clamping, so a window smaller
        than the panel gives a negative origin. */
inline juce::Point<int> centredPanelOrigin (int windowWidth, int windowHeight, int panelWidth, int panelHeight)
{
    return { (windowWidth - panelWidth) / 2, (windowHeight - panelHeight) / 2 };
}

inline void paint (juce::Graphics& g, juce::Rectangle<int> panel)
{
    g.fillAll (veilColour);
    g.setColour (panelColour);
    g.fillRoundedRectangle (panel.toFloat(), cornerSize);
}

/** The windows' texts are set in Arial where it is installed, else in its metric twin Liberation Sans
        (an unknown typeface name would draw no glyphs at all on Linux). */
inline juce::Font font (float height, int styleFlags)
{
    static const juce::String typeface = juce::Font::findAllTypefaceNames().contains ("Arial")
                                             ? "Arial"
                                             : "Liberation Sans";
    return juce::Font (typeface, height, styleFlags);
}
}

#pragma once

#include "editor/ImageButtonW.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** An overlay over the whole editor: veil, centred panel with the logo, product name, version line, credits,
    support note and notice, and a round close button on the panel's top-right corner. Any press on it
    hides it. Starts hidden; the editor sizes it to itself and shows it. Message thread only. */
class AboutWindow : public juce::Component,
                    public juce::Button::Listener
{
public:
    AboutWindow();
    ~AboutWindow() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    /** "Win 32 Bits" on a 32-bit Windows build, "Linux 64 Bits" on a 64-bit Linux build, ... */
    static juce::String buildPlatformText();

    /** The credits' font: bold, 15 points when the text, wrapped to the width, fits the height;
        otherwise the largest size down to 9 points that fits (the credits are settings of the build). */
    static juce::Font creditsFontFor (const juce::String& text, juce::Rectangle<int> textArea);

    /** The height of text wrapped to width, as a label draws it (lines that hold glyphs only). */
    static float wrappedTextHeight (const juce::Font& font, const juce::String& text, float width);

    /** The maker's web site as the support note shows it. */
    static const char* const makerWebAddress;

    juce::Image logoImage;
    juce::ImageComponent logo;
    juce::Label nameLabel;
    juce::Label versionLabel;
    juce::Label noticeLabel;
    juce::Label creditsLabel;
    juce::Label supportLabel;
    juce::Image closeImage;
    ImageButtonW closeButton;
    juce::String versionText;
    int panelWidth = 266;
    int panelHeight = 320;
    int panelX = 1;
    int panelY = 1;

private:
    void loadImages();
    void layoutComponents();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutWindow)
};

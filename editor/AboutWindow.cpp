/*
 * Builds a panel that covers the editor and hides itself when pressed. The constructor prepares
 * the version text and the pictures, then lays out the children. A later resize asks OverlayStyle
 * for the panel's origin, keeps it in panelX and panelY and runs the same layout again, while
 * paint draws the panel from those two fields, so panel, pictures and texts move together. The
 * layout therefore has to stand being repeated. Showing the window is left to its owner.
 */
#include "editor/AboutWindow.h"
#include "editor/OverlayStyle.h"
#include "plugin/PluginIdentity.h"

#include <NimbravoxImages.h>

// Carries no scheme, because the support note and the links menu print it as it stands; code that
// opens it has to put one in front.
const char* const AboutWindow::makerWebAddress = "www.brovantine.example";

AboutWindow::AboutWindow()
    : logo (juce::String())
{
    // Has to be ready before layoutComponents, which copies it into versionLabel; the pictures
    // must be loaded by then too.
    versionText = juce::String ("Version: ") + PluginIdentity::versionString + " (" + buildPlatformText() + ")";
    loadImages();
    layoutComponents();
    setAlwaysOnTop (true);
}

AboutWindow::~AboutWindow() = default;

juce::String AboutWindow::buildPlatformText()
{
#if JUCE_WINDOWS
    const juce::String platform ("Win");
#elif JUCE_MAC
    const juce::String platform ("Mac");
#elif JUCE_LINUX
    const juce::String platform ("Linux");
#else
    const juce::String platform ("Unknown");
#endif
    // The pointer size tells the bitness of the build, not of the system it runs on: 4 bytes give
    // 32, 8 bytes give 64.
    return platform + " " + juce::String ((int) sizeof (void*) * 8) + " Bits";
}

float AboutWindow::wrappedTextHeight (const juce::Font& font, const juce::String& text, float width)
{
    // As Graphics::drawFittedText lays out a text with line breaks: wrapped, every line kept, the block
    // centred on the lines that hold glyphs.
    juce::GlyphArrangement arrangement;
    arrangement.addJustifiedText (font, text, 0.0f, 0.0f, width, juce::Justification::centred);
    return arrangement.getBoundingBox (0, -1, false).getHeight();
}

juce::Font AboutWindow::creditsFontFor (const juce::String& text, juce::Rectangle<int> textArea)
{
    // Goes down in half points, 15.0, 14.5 and so on, at most twelve times. At 9.0 the loop ends
    // whether or not the text fits, so a very long text comes back at 9 points.
    auto font = OverlayStyle::font (15.0f, juce::Font::bold);

    while (font.getHeight() > 9.0f && wrappedTextHeight (font, text, (float) textArea.getWidth()) > (float) textArea.getHeight())
        font.setHeight (font.getHeight() - 0.5f);

    return font;
}

void AboutWindow::loadImages()
{
    logoImage = juce::ImageFileFormat::loadFrom (NimbravoxImages::about_logo_png, (size_t) NimbravoxImages::about_logo_pngSize);
    closeImage = juce::ImageFileFormat::loadFrom (NimbravoxImages::close_badge_png, (size_t) NimbravoxImages::close_badge_pngSize);
}

void AboutWindow::layoutComponents()
{
    for (auto* child : std::initializer_list<juce::Component*> { &logo, &closeButton, &nameLabel, &versionLabel,
                                                                 &creditsLabel, &supportLabel, &noticeLabel })
        addAndMakeVisible (child);

    // Presses on the logo and the texts must reach the window, which hides on any press.
    for (auto* child : std::initializer_list<juce::Component*> { &logo, &nameLabel, &versionLabel,
                                                                 &creditsLabel, &supportLabel, &noticeLabel })
        child->setInterceptsMouseClicks (false, false);

    const auto px = panelX, py = panelY, pw = panelWidth;
    // The logo is 20 px wider than the panel and overhangs it on both sides. With panelX at 267,
    // 257.5 becomes 257; with the initial 1, -8.5 becomes -8, where rounding down would give -9.
    logo.setBounds ((int) ((double) px - 9.5), py + 13, 286, 68); // truncation toward zero
    closeButton.setBounds (px + pw - 9, py - 8, 18, 18);
    nameLabel.setBounds (px, py + 88, pw, 21);
    versionLabel.setBounds (px, py + 108, pw, 21);
    creditsLabel.setBounds (px, py + 148, pw, 60);
    supportLabel.setBounds (px, py + 223, pw, 60);
    noticeLabel.setBounds (px, py + 288, pw, 21);

    logo.setImage (logoImage, juce::RectanglePlacement::centred);

    const auto transparent = juce::Colours::transparentBlack;
    // The first flag resizes the button to its picture, so of the bounds set above only the
    // position is sure to last. Hovering dims the picture to 0.8, and the zero alpha threshold
    // lets transparent corners take the press as well.
    closeButton.setImages (true, true, true,
                           closeImage, 1.0f, transparent,
                           closeImage, 0.8f, transparent,
                           closeImage, 1.0f, transparent, 0.0f);
    // Layout runs again on every resize; removing first keeps the registration single however
    // often that happens.
    closeButton.removeListener (this);
    closeButton.addListener (this);
    closeButton.setTriggeredOnMouseDown (true);

    struct LabelSetting
    {
        juce::Label& label;
        float height;
        int style;
        juce::String text;
    };
    const LabelSetting settings[] = {
        { nameLabel, 13.0f, juce::Font::bold, PluginIdentity::productName },
        { versionLabel, 12.0f, juce::Font::plain, versionText },
        { creditsLabel, 15.0f, juce::Font::bold, creditsText },
        { supportLabel, 14.0f, juce::Font::plain, juce::String ("Visit ") + makerWebAddress + " to review\n this product EULA and to get support" },
        { noticeLabel, 12.0f, juce::Font::plain, juce::String::fromUTF8 ("\xc2\xa9 Brovantine. All rights reserved.") },
    };

    for (const auto& s : settings)
    {
        s.label.setJustificationType (juce::Justification::centred);
        s.label.setColour (juce::Label::textColourId, juce::Colour (0xffb5bac0));
        s.label.setEditable (false, false, false);
        s.label.setFont (OverlayStyle::font (s.height, s.style));
        s.label.setText (s.text, juce::dontSendNotification);
    }

    // Replaces the font the loop has just set. The label's border is taken off first, since the
    // text has only the inner area to fit into.
    creditsLabel.setFont (creditsFontFor (creditsText, creditsLabel.getBorderSize().subtractedFrom (creditsLabel.getLocalBounds())));
}

void AboutWindow::resized()
{
    const auto origin = OverlayStyle::centredPanelOrigin (getWidth(), getHeight(), panelWidth, panelHeight);
    // Stored before the layout, which places every child relative to these two fields.
    panelX = origin.x;
    panelY = origin.y;
    layoutComponents();
}

void AboutWindow::paint (juce::Graphics& g)
{
    OverlayStyle::paint (g, { panelX, panelY, panelWidth, panelHeight });
}

void AboutWindow::mouseDown (const juce::MouseEvent&)
{
    setVisible (false);
}

void AboutWindow::buttonClicked (juce::Button* button)
{
    if (button == &closeButton)
        setVisible (false);
}

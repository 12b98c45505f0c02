/*
 * Paints popup-menu rows and places the combo box label for look-and-feels that pass themselves in
 * for fonts and colours. A row is drawn from the outside in: each part cuts its strip off the
 * rectangle, and the text gets what remains, so the order of the cuts sets the layout.
 */
#include "editor/MenuItemDrawing.h"

namespace MenuItemDrawing
{
void drawItem (juce::LookAndFeel& lookAndFeel, juce::Graphics& g, const juce::Rectangle<int>& area,
               juce::Rectangle<int> r, bool isSeparator, bool isActive, bool isHighlighted,
               bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
               const juce::Drawable* icon, const juce::Colour* textColour)
{
    using namespace juce;

    if (isSeparator)
    {
        auto line = area.reduced (5, 0);
        // Leaves two 1 px lines around the middle, dark above light: in a row 10 px high, 4 are
        // skipped and the lines fall on rows 4 and 5.
        line.removeFromTop (line.getHeight() / 2 - 1);

        g.setColour (Colour (0x33000000));
        g.fillRect (line.removeFromTop (1));
        g.setColour (Colour (0x66ffffff));
        g.fillRect (line.removeFromTop (1));
        return;
    }

    // A colour given for the item applies only while it is not highlighted; the highlight brings
    // its own text colour.
    const auto colour = textColour != nullptr ? *textColour : lookAndFeel.findColour (PopupMenu::textColourId);

    if (isHighlighted)
    {
        g.setColour (lookAndFeel.findColour (PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (lookAndFeel.findColour (PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (colour);
    }

    // After the highlight fill, so that fill stays opaque on an inactive row.
    if (! isActive)
        g.setOpacity (0.3f);

    const auto font = lookAndFeel.getPopupMenuFont();
    g.setFont (font);

    // Cut off even without icon or tick, so all texts start at the same x. A row 20 px high gives
    // a 25 px column and a 19 by 14 picture area.
    const auto iconArea = r.removeFromLeft ((r.getHeight() * 5) / 4).reduced (3).toFloat();

    if (icon != nullptr)
    {
        // An icon takes the place of the tick, so an item that has both shows no tick. Small icons
        // keep their size; larger ones shrink to fit.
        icon->drawWithin (g, iconArea, RectanglePlacement::centred | RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        const auto tick = lookAndFeel.getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea, true));
    }

    if (hasSubMenu)
    {
        // An ascent of 10 gives a 6 px column and an arrow 6 px high and 3.6 px wide, pointing
        // right.
        const auto arrowH = 0.6f * font.getAscent();
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto halfH = (float) (r.getY() + r.getHeight() / 2);

        Path arrow;
        arrow.addTriangle (x, halfH - arrowH * 0.5f, x, halfH + arrowH * 0.5f, x + arrowH * 0.6f, halfH);
        g.fillPath (arrow);
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, Justification::centredRight, true);
    }
}

void positionComboBoxText (juce::LookAndFeel& lookAndFeel, juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (1, 1, box.getWidth(), box.getHeight() - 2);
    label.setFont (lookAndFeel.getComboBoxFont (box));
}
}

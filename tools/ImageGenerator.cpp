// Draws every picture of the editor face and its overlays and writes them as PNG files.
// Usage: nimbravox_image_generator <output folder>
//
// The opaque pictures of the controls (knob strips, meter, peak lamp, levers) are cut from the background
// at the place where the editor puts each control and drawn over, so a control always sits seamlessly on
// the panel and carries the panel's captions and scales. All texture comes from fixed seeds: every run
// writes the same files.
#include "editor/EditorLayout.h"

#include <juce_graphics/juce_graphics.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <functional>
#include <iostream>

namespace
{
using namespace juce;

//============================================================================== palette
const Colour panelTop { 0xff2e3033 };
const Colour panelBottom { 0xff232528 };
const Colour topBarColour { 0xff1c1d1f };
const Colour grooveDark { 0xff141516 };
const Colour grooveLight { 0xff3b3e42 };
const Colour captionColour { 0xffb5bac0 };
const Colour scaleColour { 0xff7b8088 };
const Colour accent { 0xffe8a33c };
const Colour slotColour { 0xff303333 };

constexpr float pi = MathConstants<float>::pi;
// The knob turns from -135 to +135 degrees, a sweep of 270. JUCE's addCentredArc measures angles
// the same way, from the top and clockwise, so these values fit both the arcs and onCircle().
constexpr float knobStartAngle = -0.75f * pi; // 0 is straight up, clockwise positive
constexpr float knobEndAngle = 0.75f * pi;
constexpr int knobFrames = EditorLayout::knobFrames;
constexpr int meterFrames = EditorLayout::meterFrames;
constexpr int peakFrames = EditorLayout::peakLightFrames;

// The background is 800 x 470 and the editor shows it from y = -4: editor coordinates are picture
// coordinates shifted up by 4.
constexpr int backgroundOffsetY = -EditorLayout::backgroundTop;
// The picture is taller than the editor by the rows that lie above the editor's top edge, so the
// offset is added to the height and not to the width.
constexpr int backgroundWidth = EditorLayout::width, backgroundHeight = EditorLayout::height + backgroundOffsetY;

// Turns editor coordinates into picture coordinates: with the offset of 4, a control at y = 100 is
// drawn at and cut from y = 104. Drawing and cutting both go through here, which keeps a control's
// picture aligned with the panel around it.
Rectangle<int> onBackground (Rectangle<int> editorBounds) { return editorBounds.translated (0, backgroundOffsetY); }

Font captionFont (float height, bool bold = true)
{
    Font f ("Liberation Sans", height, bold ? Font::bold : Font::plain);
    // Extra letter spacing as a share of the font height: 0.08 at height 10 adds 0.8 pixels after
    // a letter. Text widths measured with this font include it.
    f.setExtraKerningFactor (0.08f);
    return f;
}

//============================================================================== texts
// A character that the font lacks is drawn as the font's placeholder, which nobody notices in a small
// caption: every text is checked, and the generator fails when one has such a character.
StringArray textsWithMissingGlyphs;

bool fontHasCharacter (const Font& font, juce_wchar character)
{
    // Whitespace has no outline, so the tests below would report it as missing.
    if (CharacterFunctions::isWhitespace (character))
        return true;

    auto typeface = font.getTypefacePtr();
    Array<int> glyphs;
    Array<float> offsets;
    typeface->getGlyphPositions (String::charToString (character), glyphs, offsets);

    // The placeholder is what the font draws for a code point that no font has.
    Path outline, placeholder;
    if (glyphs.isEmpty() || ! typeface->getOutlineForGlyph (glyphs.getFirst(), outline) || outline.isEmpty())
        return false;

    typeface->getOutlineForGlyph (0x10fffd, placeholder);
    // The outlines are compared in their text form. If the placeholder path stayed empty, the
    // character's outline, which is not empty at this point, differs from it and the character
    // counts as present.
    return outline.toString() != placeholder.toString();
}

// Draws the text even when a character is missing and only records the problem; main() reads the
// list at the end and turns it into the exit code. This way one run reports the problems of all
// the pictures.
void drawCheckedText (Graphics& g, const Font& font, const String& text, Rectangle<float> area, Justification justification)
{
    for (auto c : text)
    {
        if (! fontHasCharacter (font, c))
        {
            // Captions are drawn twice, as shadow and as text, and some texts appear in several
            // pictures, so an identical message is kept once. The break limits a text to its first
            // missing character.
            textsWithMissingGlyphs.addIfNotAlreadyThere ("\"" + text + "\" lacks U+" + String::toHexString ((int) c).toUpperCase()
                                                         + " in " + font.getTypefaceName() + " " + font.getTypefaceStyle());
            break;
        }
    }

    g.setFont (font);
    g.drawText (text, area, justification, false);
}

void drawCaption (Graphics& g, const String& text, Rectangle<float> area, float height,
                  Colour colour = captionColour, Justification justification = Justification::centred)
{
    // A one-pixel dark shadow under the caption keeps it crisp on the textured panel.
    const auto font = captionFont (height);
    g.setColour (Colours::black.withAlpha (0.55f));
    // The shadow goes first so that the coloured text covers it. It reaches one pixel below the
    // given area, which matters where a caption sits close to the edge of a picture.
    drawCheckedText (g, font, text, area.translated (0.0f, 1.0f), justification);
    g.setColour (colour);
    drawCheckedText (g, font, text, area, justification);
}

// Must stay the same character as the UTF-8 bytes in the knob table's minimum texts, because
// drawScaleLabel() recognises the label by comparing whole strings.
const juce_wchar infinity = 0x221e;

/** The infinity sign as a stroke: a lemniscate of the given width, centred on the origin. */
Path infinitySign (float width)
{
    Path sign;
    // Half the width: at t = 0 the curve is at x = a, at a quarter turn it crosses the origin, and
    // at half a turn it reaches x = -a.
    const auto a = width * 0.5f;
    constexpr int steps = 64;

    for (int i = 0; i <= steps; ++i)
    {
        const auto t = 2.0f * pi * (float) i / (float) steps;
        // Lies between 1 and 2, so the divisions below cannot fail. The factor 1.45 stretches the
        // loops upwards: the plain curve is about 0.71 a tall, this one about 1.03 a, roughly half
        // its width, which keeps the loops open at small sizes.
        const auto d = 1.0f + std::sin (t) * std::sin (t);
        const Point<float> p { a * std::cos (t) / d, 1.45f * a * std::sin (t) * std::cos (t) / d };
        if (i == 0)
            sign.startNewSubPath (p);
        else
            sign.lineTo (p);
    }

    sign.closeSubPath();
    return sign;
}

/** A scale label. At these sizes the font's own infinity sign is a blur of a few pixels and its hyphen a
    dot, so "-" followed by the sign is drawn as two strokes of the digits' weight, at a hyphen's height. */
void drawScaleLabel (Graphics& g, const String& text, Rectangle<float> area, float height, Colour colour)
{
    // An exact match is required. "-10" or a lone infinity sign is drawn as an ordinary caption
    // with the font's glyphs.
    if (text != "-" + String::charToString (infinity))
    {
        drawCaption (g, text, area, height, colour);
        return;
    }

    // The hyphen's middle, where the font centres its mathematical signs.
    GlyphArrangement hyphen;
    hyphen.addFittedText (captionFont (height), "-", area.getX(), area.getY(), area.getWidth(), area.getHeight(), Justification::centred, 1);
    const auto middleY = hyphen.getBoundingBox (0, -1, true).getCentreY();

    // At height 8.5 the minus is 3.8 wide, the gap 1.9 and the sign 9.4, together about 15 pixels.
    // Half of that is taken from the area's centre, so the pair is centred as a whole and fits the
    // 32-pixel label box of a knob.
    const auto minusWidth = height * 0.45f, signWidth = height * 1.1f, gap = height * 0.22f;
    const auto left = area.getCentreX() - (minusWidth + gap + signWidth) * 0.5f;

    Path label;
    label.startNewSubPath (left, middleY);
    label.lineTo (left + minusWidth, middleY);
    // infinitySign() is centred on the origin, so it moves by the minus, the gap and half its own
    // width.
    label.addPath (infinitySign (signWidth), AffineTransform::translation (left + minusWidth + gap + signWidth * 0.5f, middleY));

    const PathStrokeType stroke (height * 0.15f, PathStrokeType::curved, PathStrokeType::butt);
    // Shadow and colour follow drawCaption(), so a stroked label looks like the font-drawn ones
    // beside it.
    g.setColour (Colours::black.withAlpha (0.55f));
    g.strokePath (label, stroke, AffineTransform::translation (0.0f, 1.0f));
    g.setColour (colour);
    g.strokePath (label, stroke);
}

// Angle 0 is straight up and grows clockwise. Picture y grows downwards, hence the minus: around
// (50, 50) with radius 10, a quarter turn gives (60, 50) and angle 0 gives (50, 40).
Point<float> onCircle (Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

// Paints the blurred shadow and not the shape, so the caller has to fill the shape afterwards, on
// top of it.
void softShadow (Graphics& g, const Path& shape, Point<int> offset, int radius, float alpha)
{
    DropShadow (Colours::black.withAlpha (alpha), radius, offset).drawForPath (g, shape);
}

//============================================================================== controls' places
// Editor bounds of every control that sits on the background (the editor's layout of its face). An image
// button takes the size of its picture, which is drawn here.
struct KnobPlace
{
    const char* file;
    Rectangle<int> bounds;
    const char* caption;
    // This text and maxText are read as UTF-8, since the volume knobs' minimum holds the infinity
    // sign as raw bytes.
    const char* minText;
    const char* maxText;
    // True when the value arc starts at the top of the scale and grows to either side; false when
    // it starts at the minimum.
    bool bipolar;
};

// main() picks the entries by index 0 to 5 and names the files itself, so changing the order here
// would put one knob's picture into another knob's file.
const KnobPlace knobPlaces[] = {
    { "knob_bass.png", EditorLayout::bassKnob, "BASS", "-10", "+10", true },
    { "knob_treble.png", EditorLayout::trebleKnob, "TREBLE", "-10", "+10", true },
    { "knob_mix.png", EditorLayout::mixKnob, "REVERB MIX", "DRY", "WET", false },
    { "knob_noise.png", EditorLayout::noiseKnob, "NOISE", "0", "100", false },
    { "knob_input_volume.png", EditorLayout::inputVolumeKnob, "INPUT VOLUME", "-\xe2\x88\x9e", "+12", false },
    { "knob_output_volume.png", EditorLayout::outputVolumeKnob, "OUTPUT VOLUME", "-\xe2\x88\x9e", "+12", false },
};

// Used for the pad pictures and for the recesses in the background. Both must keep the same size,
// or a pad would not fill its recess.
constexpr int padWidth = 23, padHeight = 14;
// makePower() centres its drawing at (18, 17), half of this size, so a new size needs a new centre
// there.
constexpr int powerWidth = 36, powerHeight = 34;

const Rectangle<int> meterBounds = EditorLayout::levelMeter;
const Rectangle<int> peakBounds = EditorLayout::peakLight;
// withSize() keeps the editor's position and sets the size of the picture made here. The lever's
// pivot and caption boxes in main() are measured inside this rectangle and depend on its width of
// 115; the envelope lever below does the same with 160.
const Rectangle<int> decayBounds = EditorLayout::decaySwitch.withSize (115, 111);
const Rectangle<int> envelopeBounds = EditorLayout::envelopeSwitch.withSize (160, 109);
const Rectangle<int> logoBounds = EditorLayout::logoButton;
const Rectangle<int> presetBounds = EditorLayout::presetBox;
const Rectangle<int> bypassBounds = EditorLayout::bypassButton.withSize (powerWidth, powerHeight);

struct PadPlace
{
    Rectangle<int> bounds;
    const char* caption;
};
const PadPlace padPlaces[] = {
    { EditorLayout::savePresetButton.withSize (padWidth, padHeight), "SAVE" },
    { EditorLayout::deletePresetButton.withSize (padWidth, padHeight), "DELETE" },
    { EditorLayout::randomButton.withSize (padWidth, padHeight), "RANDOM" },
    { EditorLayout::optionsButton.withSize (padWidth, padHeight), "MORE" },
};

// The well, the ticks, the value arc and the cap are all sized from this radius. The background
// and the knob frames both use it together with knobCentreY, so the knob lands in the middle of
// its well.
constexpr float knobRadius = 27.0f;
// The long tick at the top reaches 27 + 19 = 46 pixels above the centre and so ends exactly at the
// top edge of the frame. A larger radius or a smaller value here would cut it off in the strips.
constexpr float knobCentreY = 46.0f; // within the knob's frame

//============================================================================== background
void drawScrew (Graphics& g, Point<float> c, float angle)
{
    g.setGradientFill (ColourGradient (Colour (0xff8d9197), c.x - 3, c.y - 3, Colour (0xff3c3f43), c.x + 3, c.y + 3, false));
    g.fillEllipse (c.x - 4.5f, c.y - 4.5f, 9.0f, 9.0f);
    g.setColour (grooveDark);
    g.drawEllipse (c.x - 4.5f, c.y - 4.5f, 9.0f, 9.0f, 0.8f);
    // The slot runs between two opposite points of a circle of radius 3.2, inside the head's 4.5.
    // Because it looks the same after half a turn, angles from 0 to pi cover every position.
    const auto a = onCircle (c, 3.2f, angle), b = onCircle (c, 3.2f, angle + pi);
    g.drawLine (a.x, a.y, b.x, b.y, 1.4f);
}

// A dark row with a light one directly below reads as a line engraved in the panel. The arguments
// are the left end, the right end and then the height, and the groove takes up rows y and y + 1.
void drawGroove (Graphics& g, float x1, float x2, float y)
{
    g.setColour (grooveDark);
    g.fillRect (x1, y, x2 - x1, 1.0f);
    g.setColour (grooveLight.withAlpha (0.6f));
    g.fillRect (x1, y + 1.0f, x2 - x1, 1.0f);
}

void drawSectionTitle (Graphics& g, const String& title, float x1, float x2, float y)
{
    const auto font = captionFont (10.0f);
    // Leaves 8 pixels on either side of the title. Between 34 and 252 the middle is 143; a title
    // 40 wide takes 56, so the grooves run from 34 to 115 and from 171 to 252. The font size must
    // match the one given to drawCaption() below.
    const auto textWidth = font.getStringWidthFloat (title) + 16.0f;
    const auto mid = (x1 + x2) * 0.5f;
    drawGroove (g, x1, mid - textWidth * 0.5f, y + 6.0f);
    drawGroove (g, mid + textWidth * 0.5f, x2, y + 6.0f);
    drawCaption (g, title, { mid - textWidth * 0.5f, y, textWidth, 13.0f }, 10.0f, scaleColour);
}

// Draws the fixed parts around a knob onto the background. This has to happen before the strips
// are cut, since the frames take their well, ticks and labels from it.
void drawKnobScale (Graphics& g, const KnobPlace& place)
{
    const auto b = onBackground (place.bounds).toFloat();
    const Point<float> c { b.getCentreX(), b.getY() + knobCentreY };

    // A shallow well the knob sits in.
    Path well;
    well.addEllipse (c.x - knobRadius - 11, c.y - knobRadius - 11, 2 * (knobRadius + 11), 2 * (knobRadius + 11));
    g.setGradientFill (ColourGradient (Colour (0xff1e2022), c.x, c.y - knobRadius, Colour (0xff2c2f32), c.x, c.y + knobRadius, false));
    g.fillPath (well);
    g.setColour (grooveDark.withAlpha (0.8f));
    g.strokePath (well, PathStrokeType (1.0f));

    // Eleven ticks, the long ones at the ends and in the middle.
    for (int i = 0; i <= 10; ++i)
    {
        // Steps of 27 degrees: tick 0 stands at -135, tick 5 at the top and tick 10 at +135, the
        // same range the pointer covers.
        const auto angle = knobStartAngle + (knobEndAngle - knobStartAngle) * (float) i / 10.0f;
        const bool major = i == 0 || i == 5 || i == 10;
        // Ticks start at radius 40, just outside the well's 38, and end at 46 for the long ones
        // and 43.5 for the short ones.
        const auto p1 = onCircle (c, knobRadius + 13.0f, angle);
        const auto p2 = onCircle (c, knobRadius + (major ? 19.0f : 16.5f), angle);
        g.setColour (major ? captionColour : scaleColour);
        g.drawLine (p1.x, p1.y, p2.x, p2.y, major ? 1.6f : 1.1f);
    }

    const auto labelAt = [&] (const char* text, float angle)
    {
        // At radius 49 and 135 degrees the label's anchor lies about 35 pixels beside and 35 below
        // the knob's centre, clear of the end ticks.
        const auto p = onCircle (c, knobRadius + 22.0f, angle);
        drawScaleLabel (g, String::fromUTF8 (text), { p.x - 16.0f, p.y + 1.0f, 32.0f, 11.0f }, 8.5f, scaleColour);
    };
    labelAt (place.minText, knobStartAngle);
    labelAt (place.maxText, knobEndAngle);

    // The box is 10 pixels wider than the knob on both sides to give long captions room. What
    // falls outside the knob's bounds is not in its strip and shows on the background itself.
    drawCaption (g, place.caption, { b.getX() - 10.0f, b.getY() + 95.0f, b.getWidth() + 20.0f, 14.0f }, 10.5f);
}

// Takes nothing but the top left corner from the area; the size follows from the scale. The
// background and the About picture share this drawing.
void drawLogo (Graphics& g, Rectangle<float> area, float scale)
{
    auto logoFont = Font ("Liberation Sans", 27.0f * scale, Font::bold);
    logoFont.setExtraKerningFactor (0.12f);

    // A stylised decaying impulse as the mark: bars that fall off like a reverb tail.
    const auto markHeight = 30.0f * scale;
    const auto markY = area.getY() + 4.0f * scale;
    for (int i = 0; i < 7; ++i)
    {
        // Bar heights at scale 1 fall from 30 to 20.5 and on to about 3 for the seventh, while the
        // opacity falls from 1 over 0.76 to 0.31. The bars share one bottom line, because the
        // height is subtracted from it.
        const auto h = markHeight * std::exp (-0.38f * (float) i);
        g.setColour (i == 0 ? accent : accent.withAlpha (0.85f - 0.09f * (float) i));
        g.fillRoundedRectangle (area.getX() + (float) i * 5.0f * scale, markY + markHeight - h, 3.0f * scale, h, 1.2f * scale);
    }

    // Seven bars at a pitch of 5 and 3 wide end at 33, which leaves a gap of 7 before the text.
    const auto textX = area.getX() + 40.0f * scale;
    g.setColour (Colours::black.withAlpha (0.6f));
    drawCheckedText (g, logoFont, "NIMBRAVOX", Rectangle<float> (textX, markY - 2.0f * scale, 260.0f * scale, markHeight + 4.0f * scale).translated (0, 1.5f), Justification::centredLeft);
    g.setGradientFill (ColourGradient (Colour (0xffe9ecef), 0, markY, Colour (0xff9da3ab), 0, markY + markHeight, false));
    drawCheckedText (g, logoFont, "NIMBRAVOX", Rectangle<float> (textX, markY - 2.0f * scale, 260.0f * scale, markHeight + 4.0f * scale), Justification::centredLeft);

    auto subFont = captionFont (9.0f * scale);
    // Replaces the spacing set by captionFont(), so the second line is spaced much wider than a
    // normal caption.
    subFont.setExtraKerningFactor (0.3f);
    g.setColour (scaleColour);
    drawCheckedText (g, subFont, "BROVANTINE", Rectangle<float> (textX + 1.0f, markY + markHeight + 3.0f * scale, 260.0f * scale, 11.0f * scale),
                     Justification::centredLeft);
}

// Paints the panel with the captions, scales and recesses but without the moving parts. The result
// is both a picture of its own and the source that the knob, meter, lamp and lever pictures are
// cut from, so it must be complete before any of them is made.
Image makeBackground()
{
    Image image (Image::RGB, backgroundWidth, backgroundHeight, true);
    Graphics g (image);

    g.setGradientFill (ColourGradient (panelTop, 0, 0, panelBottom, 0, (float) backgroundHeight, false));
    g.fillAll();

    // Fine horizontal brushing from a fixed seed: each row gets its own faint tint, which reads as brushed
    // metal and keeps the strips that are cut from here small.
    Random random (20270101);
    for (int y = 0; y < backgroundHeight; ++y)
    {
        // A row takes two values from the generator, one for light or dark and one for the
        // strength, at most 3.5 percent. An extra call in this loop would change the tint of the
        // rows after it.
        g.setColour ((random.nextBool() ? Colours::white : Colours::black).withAlpha (random.nextFloat() * 0.035f));
        g.fillRect (0, y, backgroundWidth, 1);
    }

    // Top bar with the logo, the preset display, the pads and the power switch.
    const auto topBar = Rectangle<float> (0, 0, (float) backgroundWidth, 108.0f + backgroundOffsetY);
    g.setGradientFill (ColourGradient (Colour (0xff202123), 0, 0, topBarColour, 0, topBar.getBottom(), false));
    g.fillRect (topBar);
    drawGroove (g, 0, (float) backgroundWidth, topBar.getBottom());

    drawLogo (g, onBackground (logoBounds).toFloat().translated (2, 6), 1.0f);

    // The display's slot extends 2 pixels beyond the preset box and the dark rim one more, so a
    // 3-pixel frame stays visible around the box.
    const auto slot = onBackground (presetBounds).toFloat().expanded (2.0f, 2.0f);
    g.setColour (grooveDark);
    g.fillRoundedRectangle (slot.expanded (1.0f), 4.0f);
    g.setColour (slotColour);
    g.fillRoundedRectangle (slot, 3.5f);
    // Fades from dark to clear over the top 6 pixels, which makes the slot look sunk into the bar.
    g.setGradientFill (ColourGradient (Colours::black.withAlpha (0.35f), 0, slot.getY(), Colours::transparentBlack, 0, slot.getY() + 6, false));
    g.fillRoundedRectangle (slot, 3.5f);
    drawCaption (g, "PRESET", { slot.getX(), slot.getY() - 16.0f, slot.getWidth(), 12.0f }, 9.0f, scaleColour);

    for (const auto& pad : padPlaces)
    {
        const auto r = onBackground (pad.bounds).toFloat();
        g.setColour (grooveDark);
        g.fillRoundedRectangle (r.expanded (1.5f), 3.5f);
        drawCaption (g, pad.caption, { r.getCentreX() - 24.0f, r.getY() - 17.0f, 48.0f, 12.0f }, 9.0f);
    }

    const auto power = onBackground (bypassBounds).toFloat();
    g.setColour (grooveDark);
    // The recess is 38 across and the button's plate 31, so a dark ring of 3.5 pixels remains
    // around the plate. The button's picture is transparent there and lets it show through.
    g.fillEllipse (power.withSizeKeepingCentre (38.0f, 38.0f));
    drawCaption (g, "POWER", { power.getCentreX() - 30.0f, power.getBottom() + 4.0f, 60.0f, 12.0f }, 9.0f);

    // Section titles above the two rows of controls.
    drawSectionTitle (g, "LEVEL", 34.0f, 252.0f, 124.0f + backgroundOffsetY);
    drawSectionTitle (g, "REVERB", 262.0f, 766.0f, 124.0f + backgroundOffsetY);
    drawSectionTitle (g, "INPUT", 34.0f, 252.0f, 268.0f + backgroundOffsetY);
    drawSectionTitle (g, "NOISE", 262.0f, 556.0f, 268.0f + backgroundOffsetY);
    drawSectionTitle (g, "OUTPUT", 566.0f, 766.0f, 268.0f + backgroundOffsetY);

    for (const auto& place : knobPlaces)
        drawKnobScale (g, place);

    // The meter's bezel and the lamp's caption.
    const auto meter = onBackground (meterBounds).toFloat();
    g.setColour (grooveDark);
    // Reaches 3 pixels beyond the meter's face, which is inset by 4. The meter frames are cut from
    // here, so this margin becomes the dark rim around the face.
    g.fillRoundedRectangle (meter.reduced (1.0f), 6.0f);
    const auto peak = onBackground (peakBounds).toFloat();
    drawCaption (g, "PEAK", { peak.getX() - 8.0f, peak.getBottom() + 3.0f, peak.getWidth() + 16.0f, 12.0f }, 9.0f);

    // Lever captions: the background carries them; the lever pictures are cut from here.
    const auto decay = onBackground (decayBounds).toFloat();
    drawCaption (g, "DECAY", { decay.getX(), decay.getY() + 95.0f, decay.getWidth(), 14.0f }, 10.5f);
    // SHORT starts 4 and LONG 115 - 54 = 61 pixels from the lever's left edge, 14 below its top.
    // The caption boxes in main() repeat these numbers, because the lit caption has to cover this
    // dim one exactly. OFF and ON below work the same way at 22 and 160 - 72 = 88.
    drawCaption (g, "SHORT", { decay.getX() + 4.0f, decay.getY() + 14.0f, 50.0f, 12.0f }, 9.0f, scaleColour);
    drawCaption (g, "LONG", { decay.getRight() - 54.0f, decay.getY() + 14.0f, 50.0f, 12.0f }, 9.0f, scaleColour);

    const auto envelope = onBackground (envelopeBounds).toFloat();
    drawCaption (g, "ENVELOPE", { envelope.getX(), envelope.getY() + 81.0f, envelope.getWidth(), 14.0f }, 10.5f);
    drawCaption (g, "OFF", { envelope.getX() + 22.0f, envelope.getY() + 14.0f, 50.0f, 12.0f }, 9.0f, scaleColour);
    drawCaption (g, "ON", { envelope.getRight() - 72.0f, envelope.getY() + 14.0f, 50.0f, 12.0f }, 9.0f, scaleColour);

    // Footer.
    const auto footerY = 418.0f + backgroundOffsetY;
    drawGroove (g, 0, (float) backgroundWidth, footerY);
    g.setColour (Colours::black.withAlpha (0.18f));
    // Starts below the two rows of the groove, so the shading does not dim its light edge.
    g.fillRect (0.0f, footerY + 2.0f, (float) backgroundWidth, (float) backgroundHeight - footerY - 2.0f);
    drawCaption (g, "BROVANTINE", { 40.0f, footerY + 14.0f, 200.0f, 14.0f }, 10.0f, scaleColour, Justification::centredLeft);
    drawCaption (g, "ZERO-LATENCY CONVOLUTION REVERB", { 460.0f, footerY + 14.0f, 300.0f, 14.0f }, 10.0f, scaleColour, Justification::centredRight);

    // A generator of its own, so the screws keep their angles when the brushing above draws more
    // or fewer values.
    Random screwTurns (7);
    for (auto c : { Point<float> (14, 14 + 4), Point<float> (786, 14 + 4), Point<float> (14, 452 + 4), Point<float> (786, 452 + 4) })
        drawScrew (g, c, screwTurns.nextFloat() * pi);

    return image;
}

//============================================================================== film strips
Image cutFrom (const Image& background, Rectangle<int> editorBounds)
{
    // getClippedImage() gives a view onto the background's own pixels. Without createCopy() a
    // control drawn on the result would also be painted into the background and turn up in later
    // cuts.
    return background.getClippedImage (onBackground (editorBounds)).createCopy().convertedToFormat (Image::RGB);
}

/** Builds a strip of `frames` frames, each the background under the control with `drawFrame` on top. */
Image makeStrip (const Image& background, Rectangle<int> editorBounds, int frames,
                 const std::function<void (Graphics&, int frame, float position)>& drawFrame)
{
    // The frames stand one below the other, frame i starting at y = i * h. The cut is made once
    // and reused for the whole strip.
    const auto base = cutFrom (background, editorBounds);
    const auto w = editorBounds.getWidth(), h = editorBounds.getHeight();
    Image strip (Image::RGB, w, h * frames, true);
    Graphics g (strip);

    for (int i = 0; i < frames; ++i)
    {
        Graphics::ScopedSaveState state (g);
        // The clip is given in strip coordinates and so comes before setOrigin(), after which a
        // frame draws as if it began at (0, 0). The clip keeps glows and shadows out of the
        // neighbouring frames, and the saved state undoes both steps before the next round.
        g.reduceClipRegion (0, i * h, w, h);
        g.setOrigin ({ 0, i * h });
        g.drawImageAt (base, 0, 0);
        // Runs from 0 for the first frame to exactly 1 for the last: five frames give 0, 0.25,
        // 0.5, 0.75 and 1. The division needs a strip of at least two frames.
        drawFrame (g, i, (float) i / (float) (frames - 1));
    }
    return strip;
}

// Paints from back to front: value arc, shadow, skirt, cap, pointer. The angle places the arc's
// end, the serrations and the pointer, while the position from 0 to 1 affects just the arc's
// colour.
void drawKnob (Graphics& g, Point<float> c, float angle, float position, bool bipolar)
{
    // Value arc in the well, from the start (or from the centre for the tone knobs) to the pointer.
    const auto arcRadius = knobRadius + 7.5f;
    Path track;
    track.addCentredArc (c.x, c.y, arcRadius, arcRadius, 0.0f, knobStartAngle, knobEndAngle, true);
    g.setColour (Colour (0xff17181a));
    g.strokePath (track, PathStrokeType (3.0f, PathStrokeType::curved, PathStrokeType::rounded));

    // A bipolar knob starts its arc at angle 0, straight up, so a value below the middle fills to
    // the left. At the starting angle itself the test below leaves the arc out.
    const auto from = bipolar ? 0.0f : knobStartAngle;
    if (std::abs (angle - from) > 0.01f)
    {
        Path value;
        value.addCentredArc (c.x, c.y, arcRadius, arcRadius, 0.0f, from, angle, true);
        // A wide faint stroke lies under a narrow bright one and looks like a glow. The bright
        // colour moves towards the lighter tone by half the position, so it gets halfway there at
        // the maximum.
        g.setColour (accent.withAlpha (0.25f));
        g.strokePath (value, PathStrokeType (5.0f, PathStrokeType::curved, PathStrokeType::rounded));
        g.setColour (accent.interpolatedWith (Colour (0xfff5c46a), position * 0.5f));
        g.strokePath (value, PathStrokeType (2.4f, PathStrokeType::curved, PathStrokeType::rounded));
    }

    Path body;
    body.addEllipse (c.x - knobRadius, c.y - knobRadius, 2 * knobRadius, 2 * knobRadius);
    softShadow (g, body, { 0, 4 }, 8, 0.7f);

    // Knurled skirt: a dark rim with fine serrations (fixed, so the knob does not shimmer).
    g.setGradientFill (ColourGradient (Colour (0xff55595e), c.x - knobRadius, c.y - knobRadius,
                                       Colour (0xff151618), c.x + knobRadius * 0.6f, c.y + knobRadius, false));
    g.fillPath (body);
    g.setColour (Colours::black.withAlpha (0.35f));
    for (int i = 0; i < 48; ++i)
    {
        // Steps of 7.5 degrees, counted from the pointer's angle.
        const auto a = angle + (float) i * 2.0f * pi / 48.0f; // the serrations turn with the knob
        const auto p1 = onCircle (c, knobRadius - 0.5f, a), p2 = onCircle (c, knobRadius - 4.0f, a);
        g.drawLine (p1.x, p1.y, p2.x, p2.y, 0.9f);
    }

    // Cap with a soft top-left light.
    const auto capRadius = knobRadius - 5.0f;
    const Rectangle<float> cap (c.x - capRadius, c.y - capRadius, 2 * capRadius, 2 * capRadius);
    g.setGradientFill (ColourGradient (Colour (0xff4b4f54), cap.getX(), cap.getY(),
                                       Colour (0xff222427), cap.getRight(), cap.getBottom(), false));
    g.fillEllipse (cap);
    // A radial gradient: the second point sets its reach, 1.1 times the cap's radius from the
    // highlight. Both points are independent of the knob's angle, so the light stays at the top
    // left while the pointer turns.
    ColourGradient sheen (Colours::white.withAlpha (0.16f), c.x - capRadius * 0.45f, c.y - capRadius * 0.55f,
                          Colours::transparentWhite, c.x - capRadius * 0.45f + capRadius * 1.1f, c.y - capRadius * 0.55f, true);
    g.setGradientFill (sheen);
    g.fillEllipse (cap);
    g.setColour (Colours::black.withAlpha (0.5f));
    g.drawEllipse (cap, 1.0f);
    g.setColour (Colours::white.withAlpha (0.08f));
    g.drawEllipse (cap.reduced (1.0f), 0.8f);

    // Pointer: an inlaid line from near the centre to the rim.
    const auto p1 = onCircle (c, 7.0f, angle), p2 = onCircle (c, capRadius - 2.0f, angle);
    g.setColour (Colours::black.withAlpha (0.6f));
    // The shadow is moved down by one pixel whatever the angle, in keeping with light from above.
    g.drawLine (p1.x, p1.y + 1.0f, p2.x, p2.y + 1.0f, 3.4f);
    g.setColour (Colour (0xfff1f2f3));
    g.drawLine (p1.x, p1.y, p2.x, p2.y, 2.6f);
}

Image makeKnobStrip (const Image& background, const KnobPlace& place)
{
    return makeStrip (background, place.bounds, knobFrames, [&] (Graphics& g, int, float position)
                      {
        // Half the frame's width and knobCentreY are the same point that drawKnobScale() uses on
        // the background. Position 0.5 gives angle 0, so the pointer meets the middle tick.
        const Point<float> c { (float) place.bounds.getWidth() * 0.5f, knobCentreY };
        drawKnob (g, c, knobStartAngle + (knobEndAngle - knobStartAngle) * position, position, place.bipolar); });
}

//============================================================================== meter and lamp
// The meter shows a linear level from 0 to 1.41 (+3 dB): marks sit at the level of each dB value.
constexpr float meterMaxLevel = (float) EditorLayout::meterMaximum;
// 41.4 degrees to either side of straight up. Face and needle both map levels through it, so the
// needle points at the right marks.
constexpr float needleHalfSweep = 0.23f * pi;

void drawMeterFace (Graphics& g, Rectangle<float> area)
{
    const auto face = area.reduced (4.0f);
    g.setGradientFill (ColourGradient (Colour (0xfff3dfa9), face.getCentreX(), face.getY() + 10,
                                       Colour (0xffc9a866), face.getCentreX(), face.getBottom() + 20, true));
    g.fillRoundedRectangle (face, 4.0f);

    // The pivot lies 22 pixels below the face, so the marks sit on a flat arc. drawNeedle() works
    // out the same point and must be changed together with this one.
    const Point<float> pivot { face.getCentreX(), face.getBottom() + 22.0f };
    const auto radius = 78.0f;

    Path arc;
    arc.addCentredArc (pivot.x, pivot.y, radius, radius, 0.0f, -needleHalfSweep, needleHalfSweep, true);
    g.setColour (Colour (0xff2a2418));
    g.strokePath (arc, PathStrokeType (1.2f));

    // Linear in level, not in decibels. With a maximum of 1.41, level 0 is at -41.4 degrees and
    // level 1, or 0 dB, at about +17.3, where the red band begins.
    const auto angleOfLevel = [] (float level)
    { return -needleHalfSweep + 2.0f * needleHalfSweep * level / meterMaxLevel; };
    const auto zeroDb = angleOfLevel (1.0f);
    Path red;
    red.addCentredArc (pivot.x, pivot.y, radius + 2.5f, radius + 2.5f, 0.0f, zeroDb, needleHalfSweep, true);
    g.setColour (Colour (0xffc0392b));
    g.strokePath (red, PathStrokeType (4.0f));

    struct Mark
    {
        float dB;
        const char* label;
    };
    const Mark marks[] = { { -20, "20" }, { -10, "10" }, { -6, "6" }, { -3, "3" }, { 0, "0" }, { 3, "+3" } };
    for (const auto& m : marks)
    {
        // Turns decibels into a level: -20 dB is 0.1 and lands near -35.5 degrees, -6 dB is about
        // 0.5 and lands near -12. That is why the marks crowd together on the left.
        const auto a = angleOfLevel (std::pow (10.0f, m.dB / 20.0f));
        const auto p1 = onCircle (pivot, radius, a), p2 = onCircle (pivot, radius + 7.0f, a);
        g.setColour (m.dB > 0.0f ? Colour (0xffa32d22) : Colour (0xff2a2418));
        g.drawLine (p1.x, p1.y, p2.x, p2.y, 1.3f);
        const auto t = onCircle (pivot, radius + 14.0f, a);
        drawCheckedText (g, Font ("Liberation Sans", 8.5f, Font::bold), m.label, Rectangle<float> (t.x - 12, t.y - 6, 24, 11), Justification::centred);
    }
    for (int i = 1; i < 20; ++i)
    {
        // Small ticks at levels 0.05 to 0.95, evenly spaced because the scale is linear, and
        // shorter than the labelled marks.
        const auto a = angleOfLevel ((float) i * 0.05f);
        if (a > zeroDb)
            break;
        const auto p1 = onCircle (pivot, radius, a), p2 = onCircle (pivot, radius + 3.5f, a);
        g.setColour (Colour (0xff2a2418).withAlpha (0.7f));
        g.drawLine (p1.x, p1.y, p2.x, p2.y, 0.8f);
    }

    g.setColour (Colour (0xff2a2418));
    drawCheckedText (g, captionFont (10.0f), "VU", Rectangle<float> (face.getX(), face.getY() + 50, face.getWidth(), 12), Justification::centred);
}

void drawNeedle (Graphics& g, Rectangle<float> area, float level)
{
    const auto face = area.reduced (4.0f);
    const Point<float> pivot { face.getCentreX(), face.getBottom() + 22.0f };
    // The level is limited to the scale. Half of the maximum gives angle 0, so the needle then
    // stands upright.
    const auto angle = -needleHalfSweep + 2.0f * needleHalfSweep * jlimit (0.0f, 1.0f, level / meterMaxLevel);
    // The tip at 86 passes just beyond the marks, which end at 85. The root at 30 lies at most 8
    // pixels above the face's lower edge, so the 16-pixel foot drawn later covers it.
    const auto tip = onCircle (pivot, 86.0f, angle), root = onCircle (pivot, 30.0f, angle);

    Graphics::ScopedSaveState state (g);
    // Keeps the needle and its shadow off the dark rim around the face.
    g.reduceClipRegion (face.toNearestInt());
    g.setColour (Colours::black.withAlpha (0.18f));
    g.drawLine (root.x + 2.0f, root.y + 2.0f, tip.x + 2.0f, tip.y + 2.0f, 1.6f);
    g.setColour (Colour (0xff1b1b1b));
    g.drawLine (root.x, root.y, tip.x, tip.y, 1.3f);
}

// Has to come after the needle: the foot hides its lower end, and the glass lies over face and
// needle alike.
void drawMeterBezel (Graphics& g, Rectangle<float> area)
{
    const auto face = area.reduced (4.0f);
    // The pivot hides under the lower bezel.
    const Rectangle<float> foot (face.getX(), face.getBottom() - 16.0f, face.getWidth(), 16.0f);
    g.setGradientFill (ColourGradient (Colour (0xff34373b), 0, foot.getY(), Colour (0xff1c1e20), 0, foot.getBottom(), false));
    Path footPath;
    // The last four arguments round the two lower corners and leave the upper ones square, so the
    // foot follows the face's outline at the bottom.
    footPath.addRoundedRectangle (foot.getX(), foot.getY(), foot.getWidth(), foot.getHeight(), 4.0f, 4.0f, false, false, true, true);
    g.fillPath (footPath);
    g.setColour (captionColour);
    drawCheckedText (g, captionFont (8.5f), "OUTPUT LEVEL", foot, Justification::centred);

    // Glass: a faint diagonal reflection and an inner shadow along the top.
    g.setGradientFill (ColourGradient (Colours::black.withAlpha (0.35f), 0, face.getY(), Colours::transparentBlack, 0, face.getY() + 8, false));
    g.fillRoundedRectangle (face, 4.0f);
    g.setColour (Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (face, 4.0f, 1.2f);
}

Image makeMeterStrip (const Image& background)
{
    // Drawn once, the face is the same in every frame; only the needle moves.
    auto faceImage = cutFrom (background, meterBounds);
    {
        // The inner block ends this Graphics before the picture is used as a source for the
        // frames.
        Graphics g (faceImage);
        drawMeterFace (g, faceImage.getBounds().toFloat());
    }
    return makeStrip (background, meterBounds, meterFrames, [&] (Graphics& g, int, float position)
                      {
        g.drawImageAt (faceImage, 0, 0);
        const auto area = faceImage.getBounds().toFloat();
        // The frame's position is spread over the meter's whole scale, so the first frame shows
        // level 0 and the last one the maximum.
        drawNeedle (g, area, position * meterMaxLevel);
        drawMeterBezel (g, area); });
}

Image makePeakStrip (const Image& background)
{
    return makeStrip (background, peakBounds, peakFrames, [] (Graphics& g, int, float glow)
                      {
        // Fixed within the lamp's frame. The halo reaches 21 pixels to each side, and makeStrip()
        // clips whatever goes beyond the frame.
        const Point<float> c { 21.0f, 22.0f };
        const auto lens = Rectangle<float> (c.x - 9.0f, c.y - 9.0f, 18.0f, 18.0f);

        if (glow > 0.0f)
        {
            ColourGradient halo (Colour (0xffff3b2f).withAlpha (0.55f * glow), c.x, c.y,
                                 Colour (0xffff3b2f).withAlpha (0.0f), c.x + 21.0f, c.y, true);
            g.setGradientFill (halo);
            g.fillEllipse (c.x - 21.0f, c.y - 21.0f, 42.0f, 42.0f);
        }

        // Chrome bezel.
        const auto bezel = lens.expanded (3.5f);
        g.setGradientFill (ColourGradient (Colour (0xffb9bdc2), bezel.getX(), bezel.getY(), Colour (0xff3a3d41), bezel.getRight(), bezel.getBottom(), false));
        g.fillEllipse (bezel);
        g.setColour (grooveDark);
        g.drawEllipse (bezel, 1.0f);

        const auto dark = Colour (0xff3b0d0b), lit = Colour (0xffff4a36);
        // The glow from 0 to 1 blends the dark lens into a pale centre and a red edge, so the
        // frames between the first and the last show the lamp fading.
        const auto centreColour = dark.interpolatedWith (Colour (0xffffd2a8), glow);
        const auto edgeColour = dark.darker (0.4f).interpolatedWith (lit, glow);
        g.setGradientFill (ColourGradient (centreColour, c.x - 2.0f, c.y - 2.0f, edgeColour, c.x + 9.0f, c.y + 9.0f, true));
        g.fillEllipse (lens);

        // Reflection on the glass, stronger when the lamp is dark.
        g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.45f - 0.2f * glow), c.x - 4.0f, c.y - 6.0f,
                                           Colours::transparentWhite, c.x - 4.0f, c.y + 1.0f, false));
        g.fillEllipse (c.x - 6.0f, c.y - 7.5f, 10.0f, 6.0f);
        g.setColour (Colours::black.withAlpha (0.5f));
        g.drawEllipse (lens, 0.8f); });
}

//============================================================================== levers
void drawLever (Graphics& g, Point<float> c, bool right)
{
    // Hex nut around the bushing.
    Path nut;
    for (int i = 0; i < 6; ++i)
    {
        // Corners at 30, 90, 150 degrees and so on: the nut points left and right and is flat at
        // the top and bottom.
        const auto p = onCircle (c, 15.0f, (float) i * pi / 3.0f + pi / 6.0f);
        if (i == 0)
            nut.startNewSubPath (p);
        else
            nut.lineTo (p);
    }
    nut.closeSubPath();
    softShadow (g, nut, { 0, 3 }, 6, 0.6f);
    g.setGradientFill (ColourGradient (Colour (0xffc4c8cd), c.x - 12, c.y - 12, Colour (0xff4a4d52), c.x + 12, c.y + 12, false));
    g.fillPath (nut);
    g.setColour (grooveDark);
    g.strokePath (nut, PathStrokeType (1.0f));

    g.setGradientFill (ColourGradient (Colour (0xff2a2c2f), c.x, c.y - 8, Colour (0xff0e0f10), c.x, c.y + 8, false));
    g.fillEllipse (c.x - 8.0f, c.y - 8.0f, 16.0f, 16.0f);

    // The bat handle, thrown toward the active side, seen from above at a slant.
    const auto angle = (right ? 1.0f : -1.0f) * 0.30f * pi;
    const auto tip = onCircle (c, 33.0f, angle);
    Path bat;
    // A unit vector at right angles to the handle. Adding and subtracting it gives the two edges,
    // 6.4 apart at the pivot and 9.2 at the tip, so the handle widens outwards; the ellipse rounds
    // off its end.
    const auto side = Point<float> (std::cos (angle), std::sin (angle));
    const auto b1 = c + side * 3.2f, b2 = c - side * 3.2f;
    const auto t1 = tip + side * 4.6f, t2 = tip - side * 4.6f;
    bat.startNewSubPath (b1);
    bat.lineTo (t1);
    bat.lineTo (t2);
    bat.lineTo (b2);
    bat.closeSubPath();
    bat.addEllipse (tip.x - 5.5f, tip.y - 5.5f, 11.0f, 11.0f);

    // The shadow falls towards the side the handle leans to, and is painted before the handle.
    softShadow (g, bat, { right ? 3 : -3, 4 }, 5, 0.55f);

    g.setGradientFill (ColourGradient (Colour (0xfff0f2f4), tip.x - 4, tip.y - 4, Colour (0xff6d7177), c.x + 4, c.y + 4, false));
    g.fillPath (bat);
    g.setColour (Colours::black.withAlpha (0.45f));
    g.strokePath (bat, PathStrokeType (0.8f));
    g.setColour (Colours::white.withAlpha (0.7f));
    g.fillEllipse (tip.x - 3.0f, tip.y - 3.5f, 3.5f, 2.5f);
}

/** A lever picture: the background under it, the lever thrown left or right, and the active caption lit. */
Image makeLever (const Image& background, Rectangle<int> editorBounds, bool right,
                 Rectangle<float> leftCaption, const char* leftText, Rectangle<float> rightCaption, const char* rightText,
                 Point<float> pivot)
{
    auto image = cutFrom (background, editorBounds);
    Graphics g (image);

    const auto lampFor = [&] (Rectangle<float> captionArea, bool lit)
    {
        // The lamp sits 5 pixels above its caption's box; for a box starting at y = 14 its centre
        // is at y = 9 and the halo still fits into the picture.
        const Point<float> p { captionArea.getCentreX(), captionArea.getY() - 5.0f };
        g.setColour (grooveDark);
        g.fillEllipse (p.x - 3.5f, p.y - 3.5f, 7.0f, 7.0f);
        g.setColour (lit ? accent : Colour (0xff3a3022));
        g.fillEllipse (p.x - 2.5f, p.y - 2.5f, 5.0f, 5.0f);
        if (lit)
        {
            g.setGradientFill (ColourGradient (accent.withAlpha (0.45f), p.x, p.y, accent.withAlpha (0.0f), p.x + 8.0f, p.y, true));
            g.fillEllipse (p.x - 8.0f, p.y - 8.0f, 16.0f, 16.0f);
        }
    };
    lampFor (leftCaption, ! right);
    lampFor (rightCaption, right);
    // Painted over the dim caption that came along with the background. Text, box and size 9 must
    // equal those used there, or the old letters would show beside the lit ones.
    drawCaption (g, right ? rightText : leftText, right ? rightCaption : leftCaption, 9.0f, accent.brighter (0.2f));

    drawLever (g, pivot, right);
    return image;
}

//============================================================================== RGBA buttons
Image makeArrow (bool pointsRight, bool pressed)
{
    Image image (Image::ARGB, 16, 20, true);
    Graphics g (image);
    Path arrow;
    if (pointsRight)
        arrow.addTriangle (4.0f, 3.0f, 4.0f, 17.0f, 13.5f, 10.0f);
    else
        arrow.addTriangle (12.0f, 3.0f, 12.0f, 17.0f, 2.5f, 10.0f);
    // A pressed arrow moves down one pixel and loses its shadow, so it ends where the shadow was
    // and looks pushed in.
    const auto offset = pressed ? AffineTransform::translation (0.0f, 1.0f) : AffineTransform();
    arrow.applyTransform (offset);

    if (! pressed)
    {
        g.setColour (Colours::black.withAlpha (0.6f));
        g.fillPath (arrow, AffineTransform::translation (0.0f, 1.0f));
    }
    g.setGradientFill (pressed ? ColourGradient (accent, 0, 3, accent.darker (0.4f), 0, 17, false)
                               : ColourGradient (Colour (0xffd0d4d9), 0, 3, Colour (0xff80858c), 0, 17, false));
    g.fillPath (arrow);
    return image;
}

Image makePad (bool pressed)
{
    Image image (Image::ARGB, padWidth, padHeight, true);
    Graphics g (image);
    const auto r = Rectangle<float> (0.5f, 0.5f, (float) padWidth - 1.0f, (float) padHeight - 1.0f);

    g.setColour (Colour (0xff101112));
    g.fillRoundedRectangle (r, 3.0f);
    // Both caps are 10 pixels high: raised from 1.5 to 11.5, pressed from 2.5 to 12.5. Pressing
    // therefore moves the cap down by one pixel without changing its height.
    const auto top = pressed ? r.reduced (1.5f).translated (0.0f, 0.5f) : r.reduced (1.0f).withTrimmedBottom (1.0f);
    g.setGradientFill (pressed ? ColourGradient (Colour (0xff3a3d41), 0, top.getY(), Colour (0xff4a4e53), 0, top.getBottom(), false)
                               : ColourGradient (Colour (0xff7a7f86), 0, top.getY(), Colour (0xff4b4f55), 0, top.getBottom(), false));
    g.fillRoundedRectangle (top, 2.5f);
    g.setColour (Colours::white.withAlpha (pressed ? 0.05f : 0.25f));
    g.drawLine (top.getX() + 2.5f, top.getY() + 0.7f, top.getRight() - 2.5f, top.getY() + 0.7f, 1.0f);
    if (pressed)
    {
        g.setColour (accent.withAlpha (0.85f));
        g.fillRoundedRectangle (top.getCentreX() - 4.0f, top.getCentreY() - 1.0f, 8.0f, 2.0f, 1.0f);
    }
    return image;
}

Image makePower (bool active)
{
    Image image (Image::ARGB, powerWidth, powerHeight, true);
    Graphics g (image);
    const Point<float> c { 18.0f, 17.0f };
    const auto plate = Rectangle<float> (c.x - 15.5f, c.y - 15.5f, 31.0f, 31.0f);

    if (active)
    {
        g.setGradientFill (ColourGradient (accent.withAlpha (0.5f), c.x, c.y, accent.withAlpha (0.0f), c.x + 18.0f, c.y, true));
        g.fillEllipse (c.x - 18.0f, c.y - 17.0f, 36.0f, 34.0f);
    }

    g.setGradientFill (ColourGradient (Colour (0xffe6e8eb), plate.getX(), plate.getY(), Colour (0xff8f949a), plate.getRight(), plate.getBottom(), false));
    g.fillEllipse (plate);
    g.setColour (active ? accent.darker (0.2f) : Colour (0xff2a2c2f));
    g.drawEllipse (plate, 1.2f);

    // The power symbol: an open ring with a bar through its gap.
    const auto symbol = active ? Colour (0xff0c0c0c) : Colour (0xff767a80);
    Path ring;
    // Leaves 39.6 degrees open on either side of the top, where the bar passes through.
    ring.addCentredArc (c.x, c.y, 8.0f, 8.0f, 0.0f, 0.22f * pi, 1.78f * pi, true);
    g.setColour (symbol);
    g.strokePath (ring, PathStrokeType (2.4f, PathStrokeType::curved, PathStrokeType::rounded));
    g.drawLine (c.x, c.y - 11.0f, c.x, c.y - 2.0f, 2.4f);
    // Two dots as wide as the bar, centred on its ends, round them off.
    g.fillEllipse (c.x - 1.2f, c.y - 12.2f, 2.4f, 2.4f);
    g.fillEllipse (c.x - 1.2f, c.y - 3.2f, 2.4f, 2.4f);
    return image;
}

Image makePadlock (bool closed)
{
    Image image (Image::ARGB, 12, 12, true);
    Graphics g (image);
    const Colour grey (154, 154, 154);
    g.setColour (grey);
    g.fillRoundedRectangle (1.5f, 5.5f, 9.0f, 6.0f, 1.2f);

    Path shackle;
    if (closed)
    {
        shackle.startNewSubPath (3.5f, 6.0f);
        shackle.lineTo (3.5f, 3.8f);
        // The final false continues the current line instead of starting a new one, so leg, bow
        // and leg form a single stroke. Both legs end at y = 6, inside the body that starts at
        // 5.5.
        shackle.addCentredArc (6.0f, 3.8f, 2.5f, 2.5f, 0.0f, -0.5f * pi, 0.5f * pi, false);
        shackle.lineTo (8.5f, 6.0f);
    }
    else
    {
        // Swung open: the left leg lifted out of the body.
        shackle.startNewSubPath (8.5f, 6.0f);
        shackle.lineTo (8.5f, 2.6f);
        // Runs from right to left, because the path starts at the leg that stays in the body. The
        // left leg ends at 3.2, above the body's top at 5.5.
        shackle.addCentredArc (6.0f, 2.6f, 2.5f, 1.9f, 0.0f, 0.5f * pi, -0.5f * pi, false);
        shackle.lineTo (3.5f, 3.2f);
    }
    g.strokePath (shackle, PathStrokeType (1.5f, PathStrokeType::curved, PathStrokeType::rounded));
    g.setColour (Colour (0xff2a2a2a));
    g.fillRect (5.5f, 7.5f, 1.0f, 2.0f);
    return image;
}

/** The smallest rectangle holding every pixel that is not fully transparent. */
Rectangle<int> visibleBounds (const Image& image)
{
    // Stays empty for a fully transparent picture. The first visible pixel replaces it and later
    // ones enlarge it; even the faintest edge pixel counts.
    Rectangle<int> bounds;
    const Image::BitmapData pixels (image, Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getAlpha() != 0)
                bounds = bounds.isEmpty() ? Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });

    return bounds;
}

Image makeAboutLogo()
{
    // The About window centres this picture on its panel: drawn once to see where the logo's pixels fall,
    // then again moved by whole pixels so that they sit in the middle.
    const auto draw = [] (float x)
    {
        Image image (Image::ARGB, 286, 68, true);
        Graphics g (image);
        drawLogo (g, { x, 12.0f, 272.0f, 56.0f }, 1.0f);
        return image;
    };

    const auto bounds = visibleBounds (draw (0.0f));
    // With the logo's pixels starting at x = 0 and 240 wide, the shift is (286 - 240) / 2 - 0 =
    // 23. Integer division drops an odd pixel, which stays on the right. Whole pixels keep the
    // edges as they were measured. The height is not adjusted.
    return draw ((float) ((286 - bounds.getWidth()) / 2 - bounds.getX()));
}

Image makeCloseBadge()
{
    Image image (Image::ARGB, 18, 18, true);
    Graphics g (image);
    const auto badge = Rectangle<float> (0.5f, 0.5f, 17.0f, 17.0f);
    g.setGradientFill (ColourGradient (Colour (0xffd6d9dd), 0, 0, Colour (0xff8e9399), 0, 18, false));
    g.fillEllipse (badge);
    g.setColour (Colour (0xff1a1a19));
    g.drawEllipse (badge.reduced (0.3f), 1.0f);
    g.setColour (Colour (0xff1a1a19));
    // Both strokes run between 5.8 and 12.2, symmetrical about 9, the middle of the 18-pixel
    // picture.
    g.drawLine (5.8f, 5.8f, 12.2f, 12.2f, 2.0f);
    g.drawLine (12.2f, 5.8f, 5.8f, 12.2f, 2.0f);
    return image;
}

//============================================================================== output
bool writePng (const Image& image, const File& file)
{
    // FileOutputStream appends to an existing file, so without this a second run would add the new
    // picture after the old one's data.
    file.deleteFile();
    FileOutputStream out (file);
    PNGImageFormat png;
    // Nothing is written unless the file opened; the failure is printed and returned, and main()
    // goes on with the next picture.
    const auto ok = out.openedOk() && png.writeImageToStream (image, out);
    std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName() << " (" << image.getWidth() << " x "
              << image.getHeight() << (image.hasAlphaChannel() ? ", RGBA)" : ", RGB)") << std::endl;
    return ok;
}
}

// Returns 0 when the pictures are written and their texts are complete, 1 when a write failed or a
// character is missing, and 2 for a wrong number of arguments.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: nimbravox_image_generator <output folder>" << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceGlobals;
    // A relative argument is resolved against the working directory; an absolute path is taken as
    // it is.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    const auto background = makeBackground();
    // Pivots and caption boxes are measured from the top left corner of the lever's own picture.
    // 57.5 and 80 are half of the widths 115 and 160.
    const auto decayPivot = juce::Point<float> (57.5f, 60.0f);
    const auto envelopePivot = juce::Point<float> (80.0f, 48.0f);
    const juce::Rectangle<float> shortCaption (4, 14, 50, 12), longCaption (61, 14, 50, 12);
    const juce::Rectangle<float> offCaption (22, 14, 50, 12), onCaption (88, 14, 50, 12);

    struct Output
    {
        const char* name;
        juce::Image image;
    };
    // The pictures are drawn here, before the first file is written. By the time the loop below
    // ends, the list of missing characters is therefore complete.
    const Output outputs[] = {
        { "background.png", background },
        { "knob_bass.png", makeKnobStrip (background, knobPlaces[0]) },
        { "knob_treble.png", makeKnobStrip (background, knobPlaces[1]) },
        { "knob_mix.png", makeKnobStrip (background, knobPlaces[2]) },
        { "knob_noise.png", makeKnobStrip (background, knobPlaces[3]) },
        { "knob_input_volume.png", makeKnobStrip (background, knobPlaces[4]) },
        { "knob_output_volume.png", makeKnobStrip (background, knobPlaces[5]) },
        { "level_meter.png", makeMeterStrip (background) },
        { "peak_light.png", makePeakStrip (background) },
        { "decay_short.png", makeLever (background, decayBounds, false, shortCaption, "SHORT", longCaption, "LONG", decayPivot) },
        { "decay_long.png", makeLever (background, decayBounds, true, shortCaption, "SHORT", longCaption, "LONG", decayPivot) },
        { "envelope_off.png", makeLever (background, envelopeBounds, false, offCaption, "OFF", onCaption, "ON", envelopePivot) },
        { "envelope_on.png", makeLever (background, envelopeBounds, true, offCaption, "OFF", onCaption, "ON", envelopePivot) },
        { "prev_preset_up.png", makeArrow (false, false) },
        { "prev_preset_down.png", makeArrow (false, true) },
        { "next_preset_up.png", makeArrow (true, false) },
        { "next_preset_down.png", makeArrow (true, true) },
        { "pad_up.png", makePad (false) },
        { "pad_down.png", makePad (true) },
        { "bypass_off.png", makePower (false) },
        { "bypass_on.png", makePower (true) },
        { "padlock_closed.png", makePadlock (true) },
        { "padlock_open.png", makePadlock (false) },
        { "about_logo.png", makeAboutLogo() },
        { "close_badge.png", makeCloseBadge() },
    };

    bool ok = true;
    // writePng() stands before the && so that it still runs after an earlier failure; the other
    // way round, the first failed file would stop the rest from being written.
    for (const auto& output : outputs)
        ok = writePng (output.image, folder.getChildFile (output.name)) && ok;

    for (const auto& problem : textsWithMissingGlyphs)
        std::cerr << "missing glyph: " << problem << std::endl;

    return ok && textsWithMissingGlyphs.isEmpty() ? 0 : 1;
}

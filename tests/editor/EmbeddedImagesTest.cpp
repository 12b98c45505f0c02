// Every embedded picture has the size, channels and frame layout the editor relies on, and looks the part:
// opaque controls sit seamlessly on the background, knob pointers turn step by step, the lamp lights up.
#include <NimbravoxImages.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// One row describes one embedded file. The height is that of the whole file, with its frames
// stacked top to bottom, so one frame is height / frames tall. The alpha flag decides which PNG
// colour type the header must carry.
struct Picture
{
    const char* resource;
    int width, height;
    bool alpha;
    int frames;
    juce::Rectangle<int> editorBounds; // where the editor puts an opaque control; empty for the others
};

// In rows with editor bounds, the bounds must have the size of one frame, not of the strip:
// knob_bass_png is 7345 / 65 = 113 rows per frame and peak_light_png is 2904 / 66 = 44, as their
// bounds say.
const Picture pictures[] = {
    { "background_png", 800, 470, false, 1, {} },
    { "prev_preset_up_png", 16, 20, true, 1, {} },
    { "prev_preset_down_png", 16, 20, true, 1, {} },
    { "next_preset_up_png", 16, 20, true, 1, {} },
    { "next_preset_down_png", 16, 20, true, 1, {} },
    { "pad_up_png", 23, 14, true, 1, {} },
    { "pad_down_png", 23, 14, true, 1, {} },
    { "bypass_off_png", 36, 34, true, 1, {} },
    { "bypass_on_png", 36, 34, true, 1, {} },
    { "knob_bass_png", 120, 7345, false, 65, { 266, 148, 120, 113 } },
    { "knob_treble_png", 114, 7345, false, 65, { 399, 148, 114, 113 } },
    { "knob_mix_png", 111, 7345, false, 65, { 526, 148, 111, 113 } },
    { "knob_noise_png", 113, 7280, false, 65, { 269, 288, 113, 112 } },
    { "knob_input_volume_png", 111, 7280, false, 65, { 91, 288, 111, 112 } },
    { "knob_output_volume_png", 117, 7280, false, 65, { 600, 288, 117, 112 } },
    { "level_meter_png", 154, 6370, false, 65, { 92, 144, 154, 98 } },
    { "peak_light_png", 42, 2904, false, 66, { 43, 150, 42, 44 } },
    { "decay_short_png", 115, 111, false, 1, { 642, 144, 115, 111 } },
    { "decay_long_png", 115, 111, false, 1, { 642, 144, 115, 111 } },
    { "envelope_off_png", 160, 109, false, 1, { 385, 302, 160, 109 } },
    { "envelope_on_png", 160, 109, false, 1, { 385, 302, 160, 109 } },
    { "padlock_closed_png", 12, 12, true, 1, {} },
    { "padlock_open_png", 12, 12, true, 1, {} },
    { "about_logo_png", 286, 68, true, 1, {} },
    { "close_badge_png", 18, 18, true, 1, {} },
};

// GoogleTest finds this overload by argument-dependent lookup and prints the resource name when a
// case fails, instead of the bytes of the struct.
void PrintTo (const Picture& picture, std::ostream* os) { *os << picture.resource; }

// An unknown name gives an empty block rather than a null pointer, so the size assertion of the
// first test reports a picture that is not embedded.
juce::MemoryBlock resourceBytes (const char* name)
{
    int size = 0;
    const auto* data = NimbravoxImages::getNamedResource (name, size);
    return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
}

// Decodes the resource again on each call. Bytes that no image format recognises give an invalid
// image, which the callers see as zero width and height.
juce::Image load (const char* name)
{
    const auto bytes = resourceBytes (name);
    return juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
}

// The result is a view into the strip's pixels, not a copy. Frames count from 0 at the top: index
// 64 of a 65-frame strip 7345 rows high starts at 64 * 113 = 7232 and ends with the strip.
juce::Image frameOf (const juce::Image& strip, int frames, int index)
{
    const auto h = strip.getHeight() / frames;
    return strip.getClippedImage ({ 0, index * h, strip.getWidth(), h });
}

// PNG stores its integers with the most significant byte first: 00 00 03 20 reads as 800. The
// offset is not checked here, so the caller must know that four bytes follow it.
uint32_t bigEndian32 (const juce::MemoryBlock& bytes, size_t offset)
{
    const auto* p = static_cast<const uint8_t*> (bytes.getData()) + offset;
    return (uint32_t) p[0] << 24 | (uint32_t) p[1] << 16 | (uint32_t) p[2] << 8 | p[3];
}

class EachPicture : public ::testing::TestWithParam<Picture>
{
};

TEST_P (EachPicture, IsAnEightBitPngOfItsSizeAndChannels)
{
    const auto& picture = GetParam();
    const auto bytes = resourceBytes (picture.resource);
    // 33 bytes are the 8-byte signature and the complete IHDR chunk (4 length, 4 type, 13 data, 4
    // checksum). The assertion ends the test before the reads at offsets 16 to 25 could leave the
    // block.
    ASSERT_GT (bytes.getSize(), 33u) << "embedded";

    const auto* header = static_cast<const uint8_t*> (bytes.getData());
    const uint8_t signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    ASSERT_TRUE (std::equal (signature, signature + 8, header));
    // IHDR data starts at 8 + 4 + 4 = 16: width at 16, height at 20, bit depth at 24 and colour
    // type at 25.
    EXPECT_EQ (bigEndian32 (bytes, 16), (uint32_t) picture.width);
    EXPECT_EQ (bigEndian32 (bytes, 20), (uint32_t) picture.height);
    EXPECT_EQ (header[24], 8) << "bits per channel";
    EXPECT_EQ (header[25], picture.alpha ? 6 : 2) << "PNG colour type: 6 is RGBA, 2 is RGB";

    // The header shows what the file claims; from here the test checks what JUCE's decoder makes
    // of it, which is what gets drawn.
    const auto image = load (picture.resource);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), picture.width);
    EXPECT_EQ (image.getHeight(), picture.height);
    EXPECT_EQ (image.hasAlphaChannel(), picture.alpha);
    // A remainder would make the division in frameOf round down, and each later frame would be cut
    // a little too high in the strip.
    EXPECT_EQ (picture.height % picture.frames, 0) << "whole frames";
}

class EachOpaqueControl : public ::testing::TestWithParam<Picture>
{
};

TEST_P (EachOpaqueControl, SitsSeamlesslyOnTheBackground)
{
    // The editor shows the background from y = -4: a control at editor (x, y) covers background (x, y + 4).
    const auto& picture = GetParam();

    const auto background = load ("background_png");
    const auto strip = load (picture.resource);
    // For knob_bass_png the bounds (266, 148) become (266, 152) in background pixels.
    const auto place = picture.editorBounds.translated (0, 4);

    // The first and last frames stand for the strip. With a single frame both values are 0 and the
    // same frame is compared twice.
    for (int frame : { 0, picture.frames - 1 })
    {
        // The frame must have the size of its place first, because the corner positions below come
        // from the place and not from the image.
        const auto image = frameOf (strip, picture.frames, frame);
        ASSERT_EQ (image.getBounds().getWidth(), place.getWidth());
        ASSERT_EQ (image.getBounds().getHeight(), place.getHeight());
        // The last column and row are width - 1 and height - 1. The far corner of the bass knob is
        // (119, 112), compared with background pixel (385, 264). Colours must match exactly.
        for (auto p : { juce::Point<int> (0, 0), { place.getWidth() - 1, 0 }, { 0, place.getHeight() - 1 }, { place.getWidth() - 1, place.getHeight() - 1 } })
            EXPECT_EQ (image.getPixelAt (p.x, p.y), background.getPixelAt (place.getX() + p.x, place.getY() + p.y))
                << "frame " << frame << " corner " << p.toString();
    }
}

// The choice rests on the bounds, not on the alpha flag: the background is opaque too, but its
// empty bounds keep it from being compared with itself.
std::vector<Picture> opaqueControls()
{
    std::vector<Picture> result;
    for (const auto& picture : pictures)
        if (! picture.editorBounds.isEmpty())
            result.push_back (picture);
    return result;
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique, so
// a new resource name in the table has to keep to that.
std::string pictureName (const ::testing::TestParamInfo<Picture>& param) { return param.param.resource; }

INSTANTIATE_TEST_SUITE_P (Embedded, EachPicture, ::testing::ValuesIn (pictures), pictureName);
INSTANTIATE_TEST_SUITE_P (Embedded, EachOpaqueControl, ::testing::ValuesIn (opaqueControls()), pictureName);

// Adds up the offsets of the near-white pixels from the centre and turns the sum into an angle: 0
// is straight up and clockwise is positive. Ink down-left with sx = -10 and sy = 10 gives atan2
// (-10, -10) = -135. Without any such pixel the result is NaN, which fails every EXPECT_NEAR it
// reaches.
double pointerAngleDegrees (const juce::Image& frame)
{
    // The pointer is the only near-white ink on the knob cap.
    const juce::Point<double> centre (frame.getWidth() / 2.0, 46.0);
    double sx = 0, sy = 0;
    int n = 0;
    // The window reaches 30 pixels to each side of the centre, so near-white ink outside the cap
    // does not pull the angle.
    for (int y = 16; y < 76; ++y)
        for (int x = (int) centre.x - 30; x < (int) centre.x + 30; ++x)
            if (const auto p = frame.getPixelAt (x, y); p.getRed() > 225 && p.getGreen() > 225 && p.getBlue() > 225)
            {
                // The added 0.5 measures from the middle of the pixel. The sums need no division
                // by n, since atan2 depends only on their ratio.
                sx += x + 0.5 - centre.x;
                sy += y + 0.5 - centre.y;
                ++n;
            }
    return n > 0 ? juce::radiansToDegrees (std::atan2 (sx, -sy)) : std::nan ("");
}

TEST (EmbeddedKnobs, PointerTurnsSmoothlyFromMinimumToMaximum)
{
    for (const auto* name : { "knob_bass_png", "knob_treble_png", "knob_mix_png", "knob_noise_png",
                              "knob_input_volume_png", "knob_output_volume_png" })
    {
        const auto strip = load (name);
        double previous = pointerAngleDegrees (frameOf (strip, 65, 0));
        EXPECT_NEAR (previous, -135.0, 4.0) << name << ": the minimum points down-left";

        for (int i = 1; i < 65; ++i)
        {
            const auto angle = pointerAngleDegrees (frameOf (strip, 65, i));
            // 65 frames make 64 steps of 270 / 64 = 4.22 degrees. The tolerance of 1.5 lets a step
            // lie between about 2.72 and 5.72, so a repeated or backward frame fails. The sweep
            // stays clear of the jump at 180 degrees, so plain subtraction works.
            EXPECT_NEAR (angle - previous, 270.0 / 64.0, 1.5) << name << " frame " << i;
            previous = angle;
        }
        // Small errors allowed in each step could add up over 64 steps; this check bounds their
        // sum.
        EXPECT_NEAR (previous, 135.0, 4.0) << name << ": the maximum points down-right";
    }
}

// Averages the brightness, from 0 to 1, over the pixels. An empty image gives 0 / 0, a NaN, and
// then the comparisons in the lamp test fail.
double meanBrightness (const juce::Image& image)
{
    double sum = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            sum += image.getPixelAt (x, y).getBrightness();
    return sum / (image.getWidth() * image.getHeight());
}

TEST (EmbeddedDisplays, PeakLampBrightensFrameByFrameAndMeterNeedleMoves)
{
    const auto lamp = load ("peak_light_png");
    double previous = meanBrightness (frameOf (lamp, 66, 0));
    const auto dark = previous;
    for (int i = 1; i < 66; ++i)
    {
        const auto b = meanBrightness (frameOf (lamp, 66, i));
        // The comparison is strict, so two equal neighbouring frames fail as well.
        EXPECT_GT (b, previous) << "frame " << i;
        previous = b;
    }
    // Strict growth alone would accept 65 tiny steps; the last frame must also be half as bright
    // again as the first.
    EXPECT_GT (previous, dark * 1.5) << "the last frame is lit";

    const auto meter = load ("level_meter_png");
    for (int i = 1; i < 65; ++i)
    {
        const auto a = frameOf (meter, 65, i - 1).createCopy(), b = frameOf (meter, 65, i).createCopy();
        // A needle that only moves can leave the mean brightness as it was, so the meter is judged
        // by the number of pixels that change between neighbours.
        int differing = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                differing += a.getPixelAt (x, y) != b.getPixelAt (x, y);
        EXPECT_GT (differing, 10) << "the needle moves at frame " << i;
    }
}

TEST (EmbeddedButtons, PressedAndActiveStatesDifferAsTheyShould)
{
    // The power symbol's bar: grey when bypassed, black when the effect runs.
    const auto off = load ("bypass_off_png").getPixelAt (18, 9), on = load ("bypass_on_png").getPixelAt (18, 9);
    EXPECT_GT (off.getBrightness(), 0.45f);
    EXPECT_LT (on.getBrightness(), 0.1f);
    // The channels are promoted to int before the subtraction, so the difference can be negative
    // and needs the abs.
    EXPECT_LT (std::abs (off.getRed() - off.getBlue()), 16) << "grey, not coloured";

    for (auto [up, down] : { std::pair { "pad_up_png", "pad_down_png" }, { "prev_preset_up_png", "prev_preset_down_png" }, { "next_preset_up_png", "next_preset_down_png" }, { "decay_short_png", "decay_long_png" }, { "envelope_off_png", "envelope_on_png" } })
    {
        const auto a = load (up), b = load (down);
        int differing = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                differing += a.getPixelAt (x, y) != b.getPixelAt (x, y);
        // More than a twentieth of the picture must change: for a 23 x 14 pad that is 322 / 20 =
        // 16, so at least 17 pixels.
        EXPECT_GT (differing, a.getWidth() * a.getHeight() / 20) << up << " vs " << down;
    }
}

TEST (EmbeddedIcons, PadlocksAreGreyOnATransparentGround)
{
    for (const auto* name : { "padlock_closed_png", "padlock_open_png" })
    {
        const auto icon = load (name);
        int grey = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                grey += icon.getPixelAt (x, y) == juce::Colour (154, 154, 154);
        EXPECT_GT (grey, 20) << name;
        EXPECT_EQ (icon.getPixelAt (0, 0).getAlpha(), 0) << name;
        EXPECT_EQ (icon.getPixelAt (11, 0).getAlpha(), 0) << name;
    }
    EXPECT_NE (load ("padlock_closed_png").getPixelAt (3, 4), load ("padlock_open_png").getPixelAt (3, 4))
        << "the open padlock's left leg is lifted out";
}

TEST (EmbeddedIcons, AboutLogoIsCentredOnThePanel)
{
    // The About window centres the 286-pixel picture on its 266-pixel panel: the logo's pixels must leave
    // the same margin (within a pixel) on either side.
    const auto logo = load ("about_logo_png");
    // The start values are beyond both edges, so a fully transparent logo leaves right below left
    // and stops at the assertion before its margins are compared.
    int left = logo.getWidth(), right = -1;
    for (int y = 0; y < logo.getHeight(); ++y)
        for (int x = 0; x < logo.getWidth(); ++x)
            if (logo.getPixelAt (x, y).getAlpha() != 0)
            {
                // Any alpha above zero counts, so even the faintest edge pixel moves the margin.
                left = std::min (left, x);
                right = std::max (right, x);
            }

    ASSERT_GE (right, left) << "the logo draws something";
    // With left = 20 and right = 264 in a width of 286 the margins are 20 and 285 - 264 = 21,
    // which still passes.
    EXPECT_LE (std::abs (left - (logo.getWidth() - 1 - right)), 1) << "margins " << left << " and " << logo.getWidth() - 1 - right;
    EXPECT_GT (right - left, 150) << "the whole mark and name";
}
}

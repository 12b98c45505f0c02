/*
 * Checks a two-channel filter with eight response types, built on trapezoidal integrators with a
 * ramped cutoff. The measured gain of each type is compared with an analog prototype, and the
 * exact output of the band shelf with a scalar model of the same float steps. Further tests cover
 * when the cutoff glides or jumps, the separation of the channel states, and a stereo form that
 * must match two single-channel ticks. Many tests start from settledFilter(), because a cutoff
 * that is still gliding would change the coefficients during the comparison.
 */
#include "dsp/MultiModeFilter.h"

#include "support/SeededNoise.h"
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <complex>
#include <ostream>
#include <random>
#include <vector>

using BrovantineVornic::MultiModeFilter;
using Type = MultiModeFilter::Type;

namespace
{
constexpr double pi = 3.141592653589793238;
constexpr float sampleRate = 48000.0f;

// Set up the way the processor does, then settled at once by a first rate change.
MultiModeFilter settledFilter (Type type, float cutoffHz, float q, float gain = 0.0f)
{
    MultiModeFilter filter;
    filter.setType (type);
    filter.setCutoff (cutoffHz);
    filter.setQ (q);
    filter.setGain (gain);
    // The filter starts at 44100 Hz and ignores a call with the rate it already has. The constant
    // must therefore differ from 44100, or the cutoff would still be gliding from its initial
    // value.
    filter.setSampleRate (sampleRate);
    return filter;
}

// Gain at a whole-numbered frequencyHz, from a steady-state sine: the transient is run off
// first, then the output is correlated with sine and cosine over one second (whole periods).
double measuredGain (MultiModeFilter filter, double frequencyHz)
{
    const double omega = 2.0 * pi * frequencyHz / sampleRate;
    const int settle = 4800, measure = (int) sampleRate;
    double sinSum = 0.0, cosSum = 0.0;

    for (int i = 0; i < settle + measure; ++i)
    {
        const float y = filter.tick ((float) std::sin (omega * i), 0);

        if (i >= settle)
        {
            sinSum += y * std::sin (omega * i);
            cosSum += y * std::cos (omega * i);
        }
    }

    // For an output A sin (omega i + phi), the sums are A cos (phi) N / 2 and A sin (phi) N / 2.
    // Their root sum of squares times 2 / N gives A, whatever the phase shift.
    return 2.0 * std::sqrt (sinSum * sinSum + cosSum * cosSum) / measure;
}
}

//==============================================================================
struct ResponseCase
{
    Type type;
    float q, shelfGain;
    double centreGain;
};

void PrintTo (const ResponseCase& c, std::ostream* os)
{
    *os << "type " << static_cast<int> (c.type) << ", q " << c.q << ", k " << c.shelfGain;
}

// The analog prototype, 1 / (s^2 + 2r s + 1) for the low pass, at the frequency that the
// trapezoidal integrators' tan() pre-warping maps onto frequencyHz.
double prototypeGain (const ResponseCase& c, double centreHz, double frequencyHz)
{
    // Frequency relative to the centre: at frequencyHz = centreHz this is 1, so s = j, s^2 + 1
    // vanishes and the denominator is just twoR * j.
    const double warped = std::tan (pi * frequencyHz / sampleRate) / std::tan (pi * centreHz / sampleRate);
    const std::complex<double> s (0.0, warped);
    const double twoR = 1.0 / c.q;
    const auto denominator = s * s + twoR * s + 1.0;
    const auto lp = 1.0 / denominator, bp = s / denominator, hp = s * s / denominator;

    switch (c.type)
    {
        case Type::lowPass: return std::abs (lp);
        case Type::bandPass: return std::abs (bp);
        case Type::highPass: return std::abs (hp);
        case Type::unitGainBandPass: return std::abs (twoR * bp);
        case Type::bandShelf: return std::abs (1.0 + (double) c.shelfGain * twoR * bp);
        case Type::notch: return std::abs (1.0 - twoR * bp);
        case Type::allPass: return std::abs (1.0 - 2.0 * twoR * bp);
        case Type::peak: return std::abs (lp - hp);
    }

    // Reached only with a type outside the eight cases.
    return 0.0;
}

class MultiModeFilterResponse : public ::testing::TestWithParam<ResponseCase>
{
};

TEST_P (MultiModeFilterResponse, MatchesTheStateVariablePrototype)
{
    const auto c = GetParam();
    constexpr double centreHz = 1000.0;
    const auto filter = settledFilter (c.type, (float) centreHz, c.q, c.shelfGain);

    // Compares the prototype with a hand-derived value first, so that an error in the reference is
    // not taken for one in the filter. For the peak with q 0.6 that value is 2 * 0.6 = 1.2.
    EXPECT_NEAR (prototypeGain (c, centreHz, centreHz), c.centreGain, 1.0e-6) << "the reference itself";

    for (const double frequencyHz : { 10.0, 100.0, 500.0, 900.0, 1000.0, 1100.0, 2000.0, 8000.0, 20000.0 })
        EXPECT_NEAR (measuredGain (filter, frequencyHz), prototypeGain (c, centreHz, frequencyHz), 2.0e-3)
            << frequencyHz << " Hz";
}

// At the centre |lp| = |bp| = |hp| = q, lp - hp doubles that; the band shelf gives 1 + k.
INSTANTIATE_TEST_SUITE_P (Modes, MultiModeFilterResponse, ::testing::Values (ResponseCase { Type::lowPass, 0.9f, 0.0f, 0.9 }, ResponseCase { Type::bandPass, 0.9f, 0.0f, 0.9 }, ResponseCase { Type::highPass, 0.9f, 0.0f, 0.9 }, ResponseCase { Type::unitGainBandPass, 0.6f, 0.0f, 1.0 }, ResponseCase { Type::notch, 0.6f, 0.0f, 0.0 }, ResponseCase { Type::allPass, 0.6f, 0.0f, 1.0 }, ResponseCase { Type::peak, 0.6f, 0.0f, 1.2 }, ResponseCase { Type::bandShelf, 0.9f, -1.0f, 0.0 }, ResponseCase { Type::bandShelf, 0.9f, 0.0f, 1.0 }, ResponseCase { Type::bandShelf, 0.9f, 0.5f, 1.5 }, ResponseCase { Type::bandShelf, 0.6f, 2.0f, 3.0 }));

TEST (MultiModeFilter, FlatBandShelfPassesTheInputUnchangedAndFullCutIsTheNotch)
{
    // With gain 0 the shelf adds an exact zero to the input, and with gain -1 it subtracts the
    // unit-gain band pass, as the notch does. Both can therefore be compared without a tolerance.
    auto flat = settledFilter (Type::bandShelf, 120.0f, 0.9f, 0.0f);
    auto cut = settledFilter (Type::bandShelf, 120.0f, 0.9f, -1.0f);
    auto notch = settledFilter (Type::notch, 120.0f, 0.9f);
    const auto input = seededNoise (4096, 7);

    for (size_t i = 0; i < input.size(); ++i)
    {
        ASSERT_EQ (flat.tick (input[i], 0), input[i]) << "sample " << i;
        ASSERT_EQ (cut.tick (input[i], 1), notch.tick (input[i], 1)) << "sample " << i;
    }
}

//==============================================================================
// The processor sets the cutoff at construction and the rate only at preparation.
TEST (MultiModeFilter, GlidesUpFromItsConstructionValueWhenPreparedAt44100)
{
    MultiModeFilter filter;
    filter.setType (Type::bandShelf);
    filter.setCutoff (120.0f);
    filter.setQ (0.9f);
    // The filter already runs at 44100 Hz, so this call does not end the ramp that setCutoff()
    // started.
    filter.setSampleRate (44100.0f);
    filter.setGain (0.5f);

    const float step = (120.0f - 0.01f) / 441.0f;
    // The first tick moves the cutoff before anything is checked: the step is 119.99 / 441, about
    // 0.272 Hz. The loop below therefore counts from tick 2.
    filter.tick (0.0f, 0);
    EXPECT_EQ (filter.cutoff, 0.01f + step);

    float previousG = filter.g;

    for (int i = 2; i <= 441; ++i)
    {
        filter.tick (0.0f, 0);
        ASSERT_GT (filter.g, previousG) << "tick " << i;
        previousG = filter.g;
    }

    EXPECT_NEAR (filter.cutoff, 120.0f, 1.0e-3f);
    EXPECT_NEAR (filter.g, std::tan (pi * 120.0 / 44100.0), 1.0e-6);

    // The sum of 441 rounded steps may miss 120 slightly. One more step of the ramp would snap it
    // to the target, so an unchanged value shows that the filter has stopped advancing the ramp.
    const float settledCutoff = filter.cutoff;

    for (int i = 0; i < 100; ++i)
        filter.tick (0.0f, 0);

    EXPECT_EQ (filter.cutoff, settledCutoff) << "the ramp is not advanced once it has run out";
    EXPECT_EQ (filter.g, previousG);
}

TEST (MultiModeFilter, SitsAtTheCutoffAtOnceWhenPreparedAtAnotherRate)
{
    MultiModeFilter filter;
    filter.setType (Type::bandShelf);
    filter.setCutoff (120.0f);
    filter.setQ (0.9f);
    // A new rate resets the ramp to its target and recomputes g at once, so no tick is needed
    // before the checks below.
    filter.setSampleRate (48000.0f);

    EXPECT_EQ (filter.cutoff, 120.0f);
    EXPECT_EQ (filter.cutoffRamp.stepsToTarget, 480);
    EXPECT_NEAR (filter.g, std::tan (pi * 120.0 / 48000.0), 1.0e-6);
    EXPECT_FLOAT_EQ (filter.r, 1.0f / 1.8f);

    filter.tick (0.0f, 0);
    EXPECT_EQ (filter.cutoff, 120.0f);

    // The new target takes the ramp length of the new rate, 480 steps for 10 ms at 48000 Hz.
    filter.setCutoff (240.0f);
    EXPECT_EQ (filter.cutoffRamp.countdown, 480);
}

TEST (MultiModeFilter, TheCurrentRateChangesNothingNotEvenARunningRamp)
{
    MultiModeFilter filter;
    filter.setCutoff (500.0f);
    // One tick puts the ramp in mid-course, with 440 steps left, so that a reset would be visible.
    filter.tick (0.0f, 0);
    const int countdown = filter.cutoffRamp.countdown;
    const float cutoff = filter.cutoff, g = filter.g;

    filter.setSampleRate (44100.0f);

    EXPECT_EQ (filter.cutoffRamp.countdown, countdown);
    EXPECT_EQ (filter.cutoff, cutoff);
    EXPECT_EQ (filter.g, g);
}

//==============================================================================
TEST (MultiModeFilter, ChannelsKeepIndependentStates)
{
    const auto left = seededNoise (2048, 1), right = seededNoise (2048, 2);

    for (int type = 0; type < 8; ++type)
    {
        auto both = settledFilter (static_cast<Type> (type), 800.0f, 0.7f, 1.5f);
        // This copy never receives the left signal. If channel 0 leaked into channel 1, the two
        // right outputs would part.
        auto rightOnly = both;

        for (size_t i = 0; i < left.size(); ++i)
        {
            both.tick (left[i], 0);
            ASSERT_EQ (both.tick (right[i], 1), rightOnly.tick (right[i], 1)) << "type " << type << ", sample " << i;
        }
    }
}

TEST (MultiModeFilter, TypesOutsideTheEightModesOutputZeroButStillRunTheStates)
{
    const auto input = seededNoise (512, 3);

    // The values just outside 0 to 7 test the bounds, and the int limits test that the selection
    // copes with extreme numbers.
    for (const int type : { -1, 8, 100, INT_MIN, INT_MAX })
    {
        auto unknown = settledFilter (Type::lowPass, 2000.0f, 0.8f);
        unknown.setType (type);
        auto lowPass = settledFilter (Type::lowPass, 2000.0f, 0.8f);

        for (size_t i = 0; i < input.size(); ++i)
        {
            ASSERT_EQ (unknown.tick (input[i], 0), 0.0f) << "type " << type;
            lowPass.tick (input[i], 0);
        }

        // Rules out that the two equalities below hold merely because the states stayed at 0.
        EXPECT_NE (unknown.s1[0], 0.0f);
        EXPECT_EQ (unknown.s1[0], lowPass.s1[0]) << "type " << type;
        EXPECT_EQ (unknown.s2[0], lowPass.s2[0]) << "type " << type;
    }
}

//==============================================================================
// The chain's output is compared sample for sample across builds, so the filter's arithmetic is
// pinned here step by step: the angle in float from a double product, the tangent in double
// rounded once to float, and the trapezoidal steps in float in this order.
namespace
{
// Scalar model of one band-shelf channel at a settled cutoff. It has no ramp, so it can only be
// compared with a filter whose cutoff no longer moves.
struct ReferenceFilter
{
    float g = 0.0f, twoR = 0.0f, k = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    ReferenceFilter (float sampleRateHz, float cutoffHz, float q, float gain)
    {
        const float T = 1.0f / sampleRateHz;
        // Half the angle per sample, pi * cutoffHz / sampleRateHz; for 120 Hz at 48000 Hz about
        // 0.00785.
        const float w = (float) ((double) (cutoffHz * 2.0f) * pi) * T * 0.5f;
        // The factors 2 / T, T and 0.5 cancel on paper, but each product rounds in float, so
        // removing them could change the last bit.
        g = (float) std::tan ((double) w) * (2.0f / T) * T * 0.5f;
        twoR = (1.0f / (q * 2.0f)) * 2.0f;
        k = gain;
    }

    float tick (float x)
    {
        // Solves the feedback loop for the high pass within the current sample, from the input and
        // the two old states. The divisor is 1 + twoR g + g^2.
        const float hp = ((x - (g + twoR) * s1) - s2) / ((g * twoR + 1.0f) + g * g);
        const float bp = g * hp + s1;
        const float lp = g * bp + s2;
        // The states may change only now, because hp, bp and lp above are computed from their old
        // values.
        s1 = g * hp + bp;
        s2 = g * bp + lp;
        return x + k * (twoR * bp);
    }
};
}

TEST (MultiModeFilter, PrewarpsWithTheTangentInDoublePrecisionAtEveryCutoff)
{
    // About one cutoff in three hundred gives another float when the tangent is taken in float.
    for (const float rate : { 44100.0f, 48000.0f, 96000.0f })
    {
        int cases = 0;

        // Steps of 0.1 percent from 20 Hz to 20000 Hz give about 6900 cutoffs; the count checked
        // below shows that the sweep really ran.
        for (float cutoffHz = 20.0f; cutoffHz < 20000.0f; cutoffHz *= 1.001f, ++cases)
        {
            const auto filter = settledFilter (Type::bandShelf, cutoffHz, 0.9f, 0.5f);
            ASSERT_EQ (filter.g, ReferenceFilter (sampleRate, cutoffHz, 0.9f, 0.5f).g) << cutoffHz << " Hz";

            auto atRate = filter;
            // At 48000 Hz this changes nothing. The other rates recompute g for the settled
            // cutoff, including 44100 Hz, since the filter has moved away from it by now.
            atRate.setSampleRate (rate);
            ASSERT_EQ (atRate.g, ReferenceFilter (rate, cutoffHz, 0.9f, 0.5f).g) << cutoffHz << " Hz at " << rate << " Hz";
        }

        EXPECT_GT (cases, 6000);
    }
}

TEST (MultiModeFilter, BandShelfOutputIsTheTrapezoidalStepsInFloatSampleForSample)
{
    struct Case
    {
        float cutoffHz, q, gain;
    };
    const auto input = seededNoise (4096, 19);

    for (const auto& [cutoffHz, q, gain] : { Case { 120.0f, 0.9f, -0.25f }, Case { 3500.0f, 0.6f, 2.0f },
                                             Case { 17.3f, 0.6f, 1.4f }, Case { 12000.0f, 0.9f, -0.9f } })
    {
        auto filter = settledFilter (Type::bandShelf, cutoffHz, q, gain);
        // One reference is enough because the filter is driven on a single channel, here channel
        // 1.
        ReferenceFilter reference (sampleRate, cutoffHz, q, gain);

        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_EQ (filter.tick (input[i], 1), reference.tick (input[i])) << cutoffHz << " Hz, sample " << i;
    }
}

TEST (MultiModeFilter, StereoShelfIsBothChannelsTicksToTheBit)
{
    const auto left = seededNoise (3000, 23), right = seededNoise (3000, 29, 0.01f);

    for (const auto& [cutoffHz, q] : { std::pair { 120.0f, 0.9f }, std::pair { 3500.0f, 0.6f }, std::pair { 17000.0f, 0.6f } })
    {
        auto single = settledFilter (Type::bandShelf, cutoffHz, q, -0.25f);
        single.s1[0] = 0.3f; // states of their own in each channel
        single.s2[1] = -0.2f;
        // Copied after the states are set and before the shelf is built, so both forms start from
        // the same states.
        auto stereo = single;
        MultiModeFilter::StereoShelf shelf (stereo);

        for (size_t i = 0; i < left.size(); ++i)
        {
            // A gain that moves on every sample, as while the Bass knob turns.
            const float gain = 3.0f * (0.1f + 0.0003f * (float) i) - 1.0f;
            // The single form holds one gain for both channels, so it is set once before the two
            // ticks; the stereo form receives it with each tick.
            single.setGain (gain);
            const float expectedLeft = single.tick (left[i], 0), expectedRight = single.tick (right[i], 1);
            // _mm_store_ps requires a 16-byte aligned address. Lanes 0 and 1 carry left and right;
            // the upper two are fed zeros and not checked.
            alignas (16) float out[4];
            _mm_store_ps (out, shelf.tick (_mm_setr_ps (left[i], right[i], 0.0f, 0.0f), gain));
            ASSERT_EQ (out[0], expectedLeft) << cutoffHz << " Hz, left sample " << i;
            ASSERT_EQ (out[1], expectedRight) << cutoffHz << " Hz, right sample " << i;
        }

        // The states are compared only after this call has written the shelf's own back into the
        // filter.
        shelf.storeStates (stereo);
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_EQ (stereo.s1[c], single.s1[c]) << "channel " << c;
            EXPECT_EQ (stereo.s2[c], single.s2[c]) << "channel " << c;
        }
    }
}

/*
 * Checks a table-driven sine oscillator whose output is scaled by a ramped depth. Each tick wraps
 * the phase if needed, interpolates in the table, applies the depth and then advances the phase by
 * an increment derived from frequency and sample rate. The tests read the phase, increment, value
 * and depth fields directly, so they pin the state between ticks as well as the output.
 */
#include "dsp/Lfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using BrovantineVornic::Lfo;

namespace
{
constexpr double pi = 3.141592653589793238;

// What the processor's preparation does.
void prepareLikeTheProcessor (Lfo& lfo, double sampleRate)
{
    // The rate comes first because its reset makes the depth jump to the target it already has;
    // the new target set afterwards then starts a ramp from there.
    lfo.setSampleRate (sampleRate);
    lfo.setFrequency (0.011321f);
    lfo.depth.setTarget (0.0061321f);
}
}

TEST (Lfo, TableHoldsOneSinePeriodClosedByTheFloatRoundedTwoPi)
{
    const Lfo lfo;

    for (int i = 0; i <= Lfo::tableSize; ++i)
        ASSERT_NEAR (lfo.sineTable[i], std::sin (2.0 * pi * i / 256.0), 1.0e-6) << "entry " << i;

    EXPECT_EQ (lfo.sineTable[0], 0.0f);
    EXPECT_EQ (lfo.sineTable[64], 1.0f);
    EXPECT_NE (lfo.sineTable[256], 0.0f);
    // Two pi rounded to float lies about 1.75e-7 above the true value, so the closing entry is
    // that far from 0.
    EXPECT_NEAR (std::abs (lfo.sineTable[256]), 1.75e-7f, 0.01e-7f);
}

TEST (Lfo, FirstTickReturnsZeroAndAdvancesByOneIncrement)
{
    Lfo lfo;
    EXPECT_EQ (lfo.increment, (float) ((double) (1.0f / 44100.0f) * 256.0));
    EXPECT_EQ (lfo.tick(), 0.0f);
    EXPECT_EQ (lfo.phase, lfo.increment);
}

TEST (Lfo, FreshDepthRampsToOneOver441Ticks)
{
    Lfo lfo;

    for (int i = 0; i < 441; ++i)
        lfo.tick();

    EXPECT_NEAR (lfo.depth.current, 1.0f, 1.0e-5f);
    // The 441 steps accumulate rounding errors; this further tick puts the depth exactly on its
    // target.
    lfo.tick();
    EXPECT_EQ (lfo.depth.current, 1.0f);
}

TEST (Lfo, FollowsTheSineOfThePhaseBeforeItsAdvance)
{
    Lfo lfo;
    lfo.setFrequency (3.0f);

    for (int i = 0; i < 20000; ++i)
    {
        // A phase left at 256 or above is wrapped at the start of the next tick, so the reference
        // wraps it the same way before taking the sine.
        const float phaseBefore = lfo.phase >= 256.0f ? lfo.phase - 256.0f : lfo.phase;
        const float y = lfo.tick();
        ASSERT_NEAR (y, std::sin (2.0 * pi * phaseBefore / 256.0) * lfo.depth.current, 1.0e-4) << "tick " << i;
    }
}

// The exact quotient 44100 / 0.011321 is about 3.9 million ticks, but rounding of the running
// float phase lengthens the period. Between 128 and 256 a float step is 2^-16, so the increment of
// 6.57e-5, about 4.3 steps, adds only 4 steps or 6.10e-5.
TEST (Lfo, ProcessorRateAt44100HasAPeriodOf4012584Ticks)
{
    Lfo lfo;
    prepareLikeTheProcessor (lfo, 44100.0);

    EXPECT_EQ (lfo.increment, (float) ((double) (0.011321f / 44100.0f) * 256.0));
    EXPECT_NEAR (lfo.increment, 6.5718e-5f, 0.0001e-5f);

    // The phase reaches 256 after the period's last tick; the next tick wraps it.
    constexpr long period = 4012584;

    for (long tick = 1; tick < period; ++tick)
    {
        lfo.tick();
        ASSERT_LT (lfo.phase, 256.0f) << "tick " << tick;
    }

    lfo.tick();
    EXPECT_GE (lfo.phase, 256.0f);
    lfo.tick();
    // The wrap keeps the remainder, which is below one increment, and the tick then adds another.
    EXPECT_LT (lfo.phase, 2.0f * lfo.increment);
}

TEST (Lfo, APhaseOfExactly256ReadsEntryZeroAgain)
{
    Lfo lfo;
    lfo.phase = 256.0f;
    lfo.tick();

    EXPECT_EQ (lfo.value, lfo.sineTable[0]);
    EXPECT_EQ (lfo.phase, lfo.increment);

    // Halfway between the last two entries, interpolation needs the closing entry 256. The value
    // field holds the result before the depth is applied.
    lfo.phase = 255.5f;
    lfo.tick();
    EXPECT_EQ (lfo.value, 0.5f * lfo.sineTable[255] + lfo.sineTable[256] * 0.5f);
}

TEST (Lfo, SampleRateKeepsTheRequestedFrequencyAndSetsTheDepthRampLength)
{
    Lfo lfo;
    lfo.setFrequency (2.0f);
    EXPECT_EQ (lfo.increment, (float) ((double) (2.0f / 44100.0f) * 256.0)) << "44100 Hz until told otherwise";

    lfo.setSampleRate (48000.0);
    EXPECT_EQ (lfo.rate, 2.0f);
    EXPECT_EQ (lfo.sampleRate, 48000.0f);
    EXPECT_EQ (lfo.increment, (float) ((double) (2.0f / 48000.0f) * 256.0));
    EXPECT_EQ (lfo.depth.stepsToTarget, 480);
    EXPECT_EQ (lfo.depth.current, 1.0f) << "the reset jumps to the constructor's target";
}

TEST (Lfo, ProcessorPreparationRampsTheDepthOnceAndLaterOnesLeaveIt)
{
    Lfo lfo;
    prepareLikeTheProcessor (lfo, 44100.0);
    EXPECT_EQ (lfo.depth.current, 1.0f);
    EXPECT_EQ (lfo.depth.countdown, 441);

    for (int i = 0; i <= 441; ++i)
        lfo.tick();

    EXPECT_EQ (lfo.depth.current, 0.0061321f);
    const float phase = lfo.phase;

    // The reset settles the depth on its target, so setting the same target again starts no ramp.
    prepareLikeTheProcessor (lfo, 96000.0);
    EXPECT_EQ (lfo.depth.current, 0.0061321f);
    EXPECT_EQ (lfo.depth.countdown, 0);
    EXPECT_EQ (lfo.phase, phase) << "preparation never resets the phase";
}

TEST (Lfo, RatesOutsideTheSampleRateStayInsideTheTable)
{
    // At 3.5 times the sample rate the phase moves by 896 per tick, more than one subtraction of
    // 256 can bring back into the table.
    for (const float hz : { 44100.0f * 3.5f, -1000.0f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity() })
    {
        Lfo lfo;
        lfo.setFrequency (hz);

        for (int i = 0; i < 1000; ++i)
        {
            const float y = lfo.tick();
            // The comparison is false for NaN, so this also demands a number.
            ASSERT_TRUE (std::abs (y) <= 1.0f) << hz << " Hz, tick " << i;
        }
    }
}

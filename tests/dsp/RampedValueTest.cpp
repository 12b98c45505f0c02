/*
 * Checks a linear ramp that moves a float to its target in a fixed number of steps, about 10 ms
 * long. setTarget() starts a ramp, next() advances it, and reset() sets the length from the sample
 * rate and ends a running ramp at its target. After the counted steps one further call lands on
 * the target exactly, and many of the tests turn on this difference. The block forms must give the
 * same bits and end state as repeated single steps.
 */
#include "dsp/RampedValue.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

using BrovantineVornic::RampedValue;

TEST (RampedValue, FreshRampMovesInEqualStepsAndLandsExactlyOnCall442)
{
    RampedValue ramp;
    ASSERT_EQ (ramp.current, 0.01f);
    ramp.setTarget (1.0f);

    const float expectedStep = (1.0f - 0.01f) / 441.0f;
    EXPECT_EQ (ramp.step, expectedStep);

    float previous = ramp.current;

    for (int call = 1; call <= 441; ++call)
    {
        const float v = ramp.next();
        ASSERT_NEAR (v - previous, expectedStep, 1.0e-6f) << "call " << call;
        ASSERT_EQ (v, ramp.current);
        previous = v;
    }

    // The last counted step comes only near the target, because 441 rounded additions need not sum
    // to exactly 0.99.
    EXPECT_NEAR (previous, 1.0f, 1.0e-5f);
    EXPECT_EQ (ramp.countdown, 0);

    for (int call = 442; call < 450; ++call)
        ASSERT_EQ (ramp.next(), 1.0f) << "call " << call;
}

TEST (RampedValue, UnchangedTargetKeepsTheRampAndANewOneRestartsItFromWhereItIs)
{
    RampedValue ramp;
    ramp.setTarget (1.0f);

    for (int i = 0; i < 100; ++i)
        ramp.next();

    // A copy of the whole state in mid-ramp, against which both the repeated and the new target
    // are judged.
    const RampedValue before = ramp;
    ramp.setTarget (1.0f);
    EXPECT_EQ (ramp.countdown, before.countdown);
    EXPECT_EQ (ramp.step, before.step);
    EXPECT_EQ (ramp.current, before.current);

    ramp.setTarget (0.5f);
    EXPECT_EQ (ramp.countdown, 441);
    // The new step spans the remaining distance from the current value, not from where the first
    // ramp began, so the value does not jump.
    EXPECT_EQ (ramp.step, (0.5f - before.current) / 441.0f);
    EXPECT_EQ (ramp.current, before.current);
}

struct ResetCase
{
    double sampleRate;
    // The rate divided by 100 and truncated: 22050 gives 220 and 199.9 gives 1. Negative rates and
    // NaN give 0, and huge ones stop at INT_MAX.
    int expectedSteps;
};

void PrintTo (const ResetCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz";
}

class RampedValueReset : public ::testing::TestWithParam<ResetCase>
{
};

TEST_P (RampedValueReset, SetsTenMillisecondsOfStepsAndEndsTheRampAtItsTarget)
{
    const auto [sampleRate, expectedSteps] = GetParam();

    RampedValue ramp;
    ramp.setTarget (0.7f);
    ramp.next();
    // The ramp is one step under way here; the reset drops the rest of it and puts the value on
    // 0.7.
    ramp.reset (sampleRate);

    EXPECT_EQ (ramp.stepsToTarget, expectedSteps);
    EXPECT_EQ (ramp.countdown, 0);
    EXPECT_EQ (ramp.current, 0.7f);
    EXPECT_EQ (ramp.next(), 0.7f);

    ramp.setTarget (0.2f);

    if (expectedSteps == 0)
    {
        EXPECT_EQ (ramp.current, 0.2f) << "a ramp length of 0 jumps at once";
        EXPECT_EQ (ramp.next(), 0.2f);
    }
    else
    {
        EXPECT_EQ (ramp.countdown, expectedSteps);
        EXPECT_EQ (ramp.current, 0.7f);
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, RampedValueReset, ::testing::Values (ResetCase { 44100.0, 441 }, ResetCase { (double) 44100.0f, 441 }, ResetCase { 48000.0, 480 }, ResetCase { 96000.0, 960 }, ResetCase { 22050.0, 220 }, ResetCase { 199.9, 1 }, ResetCase { 99.9, 0 }, ResetCase { 8.0, 0 }, ResetCase { 0.0, 0 }, ResetCase { -44100.0, 0 }, ResetCase { std::numeric_limits<double>::quiet_NaN(), 0 }, ResetCase { 1.0e300, INT_MAX }));

TEST (RampedValue, NeverGoesBelowZeroWhileMovingAndSnapsOntoANegativeTarget)
{
    std::mt19937 random (20270101);
    std::uniform_real_distribution<float> start (0.0f, 2.0f), negative (-2.0f, 0.0f);

    for (int trial = 0; trial < 200; ++trial)
    {
        RampedValue ramp;
        ramp.reset (48000.0 + 37.0 * trial);
        ramp.setTarget (start (random));
        // The second reset jumps onto the random start value, so the ramp under test begins there
        // and not at the initial 0.01.
        ramp.reset (48000.0 + 37.0 * trial);

        // Every other trial heads for 0 exactly, where rounding may overshoot below it.
        const float target = (trial % 2 == 0) ? 0.0f : negative (random);
        ramp.setTarget (target);

        // The clamp holds for the counted steps only. From 0.3 to -0.5 in 480 steps, the line
        // crosses 0 after 180 steps; the value stays at 0 or above until the following call
        // returns -0.5.
        for (int i = 0; i < ramp.stepsToTarget; ++i)
            ASSERT_GE (ramp.next(), 0.0f) << "trial " << trial << ", step " << i;

        ASSERT_EQ (ramp.next(), target) << "trial " << trial;
    }
}

/** The block forms against single steps, over the end of a ramp, the clamp at 0 and a settled ramp
    (also one whose last step came just before the block and has not snapped onto the target yet). */
TEST (RampedValue, BlockOfStepsIsTheSingleStepsToTheBit)
{
    struct Case
    {
        float from, to;
        int stepsToTarget, stepsBefore, blockLength;
    };

    for (const auto& c : { Case { 0.01f, 1.0f, 441, 0, 441 }, Case { 0.01f, 1.0f, 441, 100, 700 }, Case { 0.7f, 0.0f, 480, 478, 5 },
                           Case { 0.3f, -0.5f, 480, 0, 480 }, Case { 0.2f, 0.9f, 7, 0, 1 }, Case { 0.2f, 0.9f, 0, 0, 5 }, Case { 0.4f, 0.4f, 480, 0, 9 },
                           Case { 0.01f, 1.0f, 441, 441, 3 }, Case { 0.01f, 1.0f, 441, 440, 1 } })
    {
        RampedValue single;
        single.stepsToTarget = c.stepsToTarget;
        // Value and target are set together, so a case with equal ends, such as 0.4 to 0.4, starts
        // no ramp.
        single.current = single.target = c.from;
        single.setTarget (c.to);

        for (int i = 0; i < c.stepsBefore; ++i)
            single.next();

        RampedValue block = single, unlessResting = single;
        // No case expects -1, so an element left unwritten while the ramp moves would fail the
        // comparison.
        std::vector<float> values ((size_t) c.blockLength), valuesUnlessResting ((size_t) c.blockLength, -1.0f);
        block.next (values.data(), c.blockLength);
        const bool resting = unlessResting.nextUnlessResting (valuesUnlessResting.data(), c.blockLength);
        // Resting means that no counted steps remain. This has to be checked before the loop below
        // advances single.
        EXPECT_EQ (resting, single.countdown == 0);

        for (int i = 0; i < c.blockLength; ++i)
        {
            const float expected = single.next();
            ASSERT_EQ (values[(size_t) i], expected) << c.from << " to " << c.to << ", step " << c.stepsBefore + i;
            // A resting ramp reports its value through current instead of the buffer. With 441 of
            // 441 steps done beforehand, current must also have snapped onto 1.0.
            ASSERT_EQ (resting ? unlessResting.current : valuesUnlessResting[(size_t) i], expected) << "unless resting, step " << c.stepsBefore + i;
        }

        for (const auto* ramp : { &block, &unlessResting })
        {
            EXPECT_EQ (ramp->current, single.current);
            EXPECT_EQ (ramp->countdown, single.countdown);
        }
    }
}

/*
 * Checks a two-channel level follower that tracks the magnitude of its input with separate attack
 * and release coefficients. Parameterised cases pin which samples of a block cause an update and
 * which coefficient a time and sample rate give. The other tests feed blocks through process() and
 * compare the envelopes with values derived by hand or by repeating the recurrence. Where the
 * comparison is exact, the test arithmetic must keep the follower's double precision and order of
 * operations.
 */
#include "dsp/LevelFollower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <set>
#include <vector>

using BrovantineVornic::LevelFollower;

namespace
{
// Runs one block of numSamples per channel through the follower.
void processBlock (LevelFollower& follower, std::vector<float> left, std::vector<float> right)
{
    // Both pointers refer to the by-value copies, which live until the call returns. The length is
    // taken from left alone, so right must hold at least as many samples.
    const float* channels[] = { left.data(), right.data() };
    follower.process ((int) left.size(), channels);
}
}

struct PositionsCase
{
    int numSamples;
    // Indices that cause an update: numSamples - 2, then every second one down to 0 or 1. With 5
    // samples these are 3 and 1; a block of 1 has none.
    std::set<int> usedPositions;
};

void PrintTo (const PositionsCase& c, std::ostream* os)
{
    *os << c.numSamples << " samples";
}

class LevelFollowerPositions : public ::testing::TestWithParam<PositionsCase>
{
};

// With attack 0 and release 1 an update jumps to a larger input and then holds it, so a single
// spike shows whether its position was used.
TEST_P (LevelFollowerPositions, UsesEverySecondSampleCountedFromTheBlockEnd)
{
    const auto& [numSamples, usedPositions] = GetParam();

    for (int spike = 0; spike < numSamples; ++spike)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            LevelFollower follower;
            follower.attack = 0.0;
            follower.release = 1.0;

            std::vector<float> blocks[2] = { std::vector<float> ((size_t) numSamples, 0.0f),
                                             std::vector<float> ((size_t) numSamples, 0.0f) };
            // The negative sign shows that the magnitude is followed, and 0.75 is exact in binary,
            // so EXPECT_EQ can compare it.
            blocks[channel][(size_t) spike] = -0.75f;
            processBlock (follower, blocks[0], blocks[1]);

            const double expected = usedPositions.count (spike) > 0 ? 0.75 : 0.0;
            EXPECT_EQ (follower.envelope[channel], expected) << numSamples << " samples, spike at " << spike;
            EXPECT_EQ (follower.envelope[1 - channel], 0.0) << "the other channel stays put";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (BlockLengths, LevelFollowerPositions, ::testing::Values (PositionsCase { 1, {} }, PositionsCase { 2, { 0 } }, PositionsCase { 3, { 1 } }, PositionsCase { 4, { 0, 2 } }, PositionsCase { 5, { 1, 3 } }, PositionsCase { 8, { 0, 2, 4, 6 } }, PositionsCase { 9, { 1, 3, 5, 7 } }));

TEST (LevelFollower, EmptyBlocksChangeNothing)
{
    LevelFollower follower;
    follower.attack = 0.5;
    follower.release = 0.5;
    follower.envelope[0] = 0.25;
    follower.envelope[1] = 0.5;

    // The input differs from both envelopes, so an unwanted update would show: with coefficient
    // 0.5 it would move 0.25 to (0.25 - 1) * 0.5 + 1 = 0.625.
    const float one[] = { 1.0f };
    const float* channels[] = { one, one };

    for (const int numSamples : { 0, 1, -4 })
    {
        follower.process (numSamples, channels);
        EXPECT_EQ (follower.envelope[0], 0.25);
        EXPECT_EQ (follower.envelope[1], 0.5);
    }
}

TEST (LevelFollower, SilenceDecaysByTheReleaseCoefficientPerUpdate)
{
    LevelFollower follower;
    follower.attack = LevelFollower::coefficientFor (66.0, 44100.0);
    follower.release = LevelFollower::coefficientFor (1550.0, 44100.0);
    follower.envelope[0] = 0.8;
    follower.envelope[1] = 0.3;

    // Eleven samples give five updates, at indices 9, 7, 5, 3 and 1.
    processBlock (follower, std::vector<float> (11, 0.0f), std::vector<float> (11, 0.0f));

    double left = 0.8, right = 0.3;

    // Multiplying step by step, rather than taking a power, repeats the roundings of the
    // follower's own updates, which the exact comparison relies on.
    for (int update = 0; update < 5; ++update)
    {
        left *= follower.release;
        right *= follower.release;
    }

    EXPECT_EQ (follower.envelope[0], left);
    EXPECT_EQ (follower.envelope[1], right);
}

TEST (LevelFollower, AttackClosesNinetyNinePercentOfTheGapInTheNamedTime)
{
    LevelFollower follower;
    follower.attack = LevelFollower::coefficientFor (800.0, 44100.0);
    follower.release = LevelFollower::coefficientFor (2000.0, 44100.0);

    // 800 ms at 44100 Hz are 35280 updates, which take twice as many samples.
    processBlock (follower, std::vector<float> (2 * 35280, 1.0f), std::vector<float> (2 * 35280, 0.5f));

    // Starting from 0, n updates towards x reach x (1 - c^n). Here c^35280 is 0.01, so the inputs
    // 1 and 0.5 end at 0.99 and 0.495.
    EXPECT_NEAR (follower.envelope[0], 0.99, 1.0e-9);
    EXPECT_NEAR (follower.envelope[1], 0.495, 1.0e-9);
}

struct CoefficientCase
{
    // The expected coefficient is 0.01^(1 / updates) with updates = timeMs * rate / 1000. For 800
    // ms at 44100 Hz that is 0.01^(1 / 35280) = 0.999869476.
    double timeMs, sampleRate, expected;
};

void PrintTo (const CoefficientCase& c, std::ostream* os)
{
    *os << c.timeMs << " ms at " << c.sampleRate << " Hz";
}

class LevelFollowerCoefficient : public ::testing::TestWithParam<CoefficientCase>
{
};

TEST_P (LevelFollowerCoefficient, MatchesTheProcessorsValues)
{
    const auto [timeMs, sampleRate, expected] = GetParam();
    EXPECT_NEAR (LevelFollower::coefficientFor (timeMs, sampleRate), expected, 5.0e-10);
}

// The rate is truncated to whole Hz first, so 44100.9 gives the 44100 values.
INSTANTIATE_TEST_SUITE_P (ProcessorTimes, LevelFollowerCoefficient, ::testing::Values (CoefficientCase { 66.0, 44100.0, 0.998419045 }, CoefficientCase { 1550.0, 44100.0, 0.999932631 }, CoefficientCase { 800.0, 44100.0, 0.999869476 }, CoefficientCase { 2000.0, 44100.0, 0.999947789 }, CoefficientCase { 66.0, 44100.9, 0.998419045 }));

// The meter and the noise envelope are compared sample for sample across builds: each update is
// pinned as (e - x) c + x in double, the form that lands exactly on a constant input.
TEST (LevelFollower, EachUpdateIsTheGapScaledByTheCoefficientPlusTheInput)
{
    const float* noise[2];
    std::vector<float> channels[2];

    for (int c = 0; c < 2; ++c)
    {
        std::mt19937 generator ((unsigned) c + 5);
        std::uniform_real_distribution<float> level (-1.0f, 1.0f);
        channels[c].resize (8192);

        for (auto& sample : channels[c])
            sample = level (generator) * level (generator);

        noise[c] = channels[c].data();
    }

    for (const double rate : { 44100.0, 48000.0 })
    {
        LevelFollower follower;
        follower.attack = LevelFollower::coefficientFor (66.0, rate);
        follower.release = LevelFollower::coefficientFor (1550.0, rate);
        // The reference state runs on from block to block, so a follower that restarted at a block
        // boundary would fail.
        double expected[2] = { 0.0, 0.0 };

        for (int start = 0; start < 8192; start += 512)
        {
            const float* block[2] = { noise[0] + start, noise[1] + start };
            follower.process (512, block);

            for (int c = 0; c < 2; ++c)
            {
                // 512 is even, so the used indices are 0, 2, ... 510. An odd block length would
                // move them to the odd indices.
                for (int i = 0; i < 512; i += 2)
                {
                    const double x = std::abs ((double) block[c][i]);
                    // A tie picks release, but the gap is then 0 and either coefficient gives x.
                    expected[c] = (expected[c] - x) * (x > expected[c] ? follower.attack : follower.release) + x;
                }

                ASSERT_EQ (follower.getEnvelope (c), expected[c]) << "channel " << c << " after sample " << start + 511;
            }
        }
    }
}

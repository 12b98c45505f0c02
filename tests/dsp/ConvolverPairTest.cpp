// The two slots of a channel driven together: whichever slots run and however the calls are cut,
// each slot's output is exactly that of a convolver of its own that heard silence until the slot
// last started running.
#include "dsp/ConvolverPair.h"
#include "dsp/Convolver.h"
#include "tests/dsp/ConvolutionReference.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace ConvolutionReference;
using BrovantineVornic::Convolver;
using BrovantineVornic::ConvolverPair;
using BrovantineVornic::DoubleConvolver;

struct PairCall
{
    int length;
    bool runs0, runs1;
};

struct PairCase
{
    const char* name;
    std::vector<PairCall> calls;
};

void PrintTo (const PairCase& c, std::ostream* os) { *os << c.name; }

class ConvolverPairSlots : public ::testing::TestWithParam<PairCase>
{
};

TEST_P (ConvolverPairSlots, GiveExactlyTheOutputOfSeparateConvolversThatHeardSilenceBefore)
{
    // Every stage exists: head, first tail and the long tail on the worker threads.
    constexpr int H = 64, T = 256;
    const std::vector<float> impulses[2] = { decayingImpulse (2 * T + 300, 12), decayingImpulse (3 * T + 100, 11) };
    Convolver paired[2];

    for (int slot = 0; slot < 2; ++slot)
        paired[slot].setup (H, T, impulses[slot].data(), (int) impulses[slot].size());

    ConvolverPair pair (paired[0], paired[1]);
    const auto& calls = GetParam().calls;
    int total = 0;
    for (const auto& call : calls)
        total += call.length;

    constexpr int rounds = 5;
    const auto input = seededNoise (rounds * total, 21);
    const std::vector<float> silence (input.size(), 0.0f);
    std::vector<float> pairOut[2], aloneOut[2];
    std::unique_ptr<DoubleConvolver> alone[2];
    bool ranBefore[2] = { false, false };
    int heard[2] = { 0, 0 }; // samples each slot has processed: its position in its own periods

    for (int slot = 0; slot < 2; ++slot)
    {
        pairOut[slot].assign (input.size(), 0.0f);
        aloneOut[slot].assign (input.size(), 0.0f);
    }

    int position = 0;
    for (int round = 0; round < rounds; ++round)
    {
        for (const auto& call : calls)
        {
            const bool runs[2] = { call.runs0, call.runs1 };
            float* const outputs[2] = { pairOut[0].data() + position, pairOut[1].data() + position };
            pair.process (input.data() + position, outputs, runs, call.length);

            for (int slot = 0; slot < 2; ++slot)
            {
                if (runs[slot] && ! ranBefore[slot])
                {
                    // A convolver that has heard as many samples as the slot, all of them silent.
                    alone[slot] = std::make_unique<DoubleConvolver>();
                    alone[slot]->setup (H, T, impulses[slot].data(), (int) impulses[slot].size());
                    std::vector<float> ignored ((size_t) heard[slot] + 1);
                    alone[slot]->process (silence.data(), ignored.data(), heard[slot]);
                }

                if (runs[slot])
                {
                    alone[slot]->process (input.data() + position, aloneOut[slot].data() + position, call.length);
                    heard[slot] += call.length;
                }

                ranBefore[slot] = runs[slot];
            }

            position += call.length;
        }
    }

    for (int slot = 0; slot < 2; ++slot)
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_EQ (pairOut[slot][i], aloneOut[slot][i]) << "slot " << slot << ", sample " << i;
}

INSTANTIATE_TEST_SUITE_P (CallPatterns, ConvolverPairSlots, ::testing::Values (PairCase { "BothInWholeBlocks", { { 64, true, true } } }, PairCase { "BothInOddCalls", { { 30, true, true }, { 34, true, true }, { 100, true, true }, { 1, true, true }, { 27, true, true } } }, PairCase { "SecondStopsAndResumesMidBlock", { { 64, true, true }, { 30, true, true }, { 50, true, false }, { 14, true, false }, { 20, true, true }, { 14, true, true }, { 64, true, true }, { 20, true, false } } }, PairCase { "FirstStopsAndResumes", { { 64, true, true }, { 10, false, true }, { 54, false, true }, { 33, true, true }, { 31, true, true }, { 64, true, true } } }, PairCase { "EachInTurn", { { 64, true, false }, { 64, false, true }, { 17, true, false }, { 47, false, true }, { 64, true, true } } }, PairCase { "SecondRestsForPeriods", { { 100, true, true }, { 700, true, false }, { 13, true, false }, { 300, true, true }, { 211, true, true }, { 512, true, false }, { 256, true, true } } }),
                          [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });

TEST (ConvolverPair, LeavesASlotThatIsNotSetUpUntouched)
{
    const auto impulse = decayingImpulse (300, 5);
    DoubleConvolver ready, empty;
    ready.setup (64, 256, impulse.data(), (int) impulse.size());
    ConvolverPair pair (ready, empty);
    EXPECT_TRUE (pair.isReady (0));
    EXPECT_FALSE (pair.isReady (1));

    const auto input = seededNoise (64, 3);
    std::vector<float> out0 (64, 0.0f), out1 (64, 7.0f);
    float* const outputs[2] = { out0.data(), out1.data() };
    const bool runs[2] = { true, true };
    pair.process (input.data(), outputs, runs, 64);

    EXPECT_NE (out0[10], 0.0f);
    for (float x : out1)
        ASSERT_EQ (x, 7.0f);
}
} // namespace

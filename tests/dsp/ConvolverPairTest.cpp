// The two slots of a channel driven together: whichever slots run and however the calls are cut,
// each slot's output is exactly that of a convolver of its own that heard silence until the slot
// last started running.
#include "dsp/ConvolverPair.h"
#include "dsp/Convolver.h"
#include "tests/dsp/ConvolutionReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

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

//==============================================================================
// A slot that runs unheard keeps its state going but forms no output: from the call in which it is
// heard again on, its output is exactly that of a slot that was heard all along, whatever the call
// lengths and wherever in the head block or the tail period the switch falls.

/** Which slots run and which of them are heard in one call. */
struct Roles
{
    bool runs[2], heard[2];
};

constexpr float untouched = 7.0f;

/** Feeds input through a pair of two convolvers (impulses[s] at head H, tail T) in calls of the
    given lengths, the slots' roles chosen per call; outputs start as `untouched`. */
template <typename ConvolverType>
void renderPair (int H, int T, const std::vector<float> (&impulses)[2], const std::vector<float>& input,
                 const std::vector<int>& callLengths, const std::function<Roles (size_t call)>& rolesOf,
                 std::vector<float> (&out)[2])
{
    ConvolverType slots[2];

    for (int slot = 0; slot < 2; ++slot)
    {
        ASSERT_TRUE (slots[slot].setup (H, T, impulses[slot].data(), (int) impulses[slot].size()));
        out[slot].assign (input.size(), untouched);
    }

    ConvolverPair pair (slots[0], slots[1]);
    size_t position = 0;

    for (size_t call = 0; call < callLengths.size(); ++call)
    {
        const auto roles = rolesOf (call);
        float* const outputs[2] = { out[0].data() + position, out[1].data() + position };
        pair.process (input.data() + position, outputs, roles.runs, roles.heard, callLengths[call]);
        position += (size_t) callLengths[call];
    }

    ASSERT_EQ (position, input.size());
}

/** Calls of callLength up to `length` samples, the last one cut short to end there. */
void appendCalls (std::vector<int>& calls, int length, int callLength)
{
    for (int done = 0; done < length; done += callLength)
        calls.push_back (std::min (callLength, length - done));
}

class UnheardSlot : public ::testing::TestWithParam<int>
{
};

TEST_P (UnheardSlot, HeardAgainGivesExactlyTheOutputOfASlotHeardAllAlong)
{
    const int callLength = GetParam();

    struct Sizes
    {
        int head, tail;
    };

    // A small head, where calls of 64 and up complete blocks, and a large one, where calls within
    // a block take direct sums or (late in the block) transforms.
    for (const auto [H, T] : { Sizes { 64, 256 }, Sizes { 1024, 2048 } })
    {
        const std::vector<float> impulses[2] = { decayingImpulse (2 * T + 300, 12), decayingImpulse (3 * T + 100, 11) };

        // Unheard from `from` (heard before it) until `at`.
        struct Switch
        {
            const char* where;
            int at, from = 0;
        };

        for (const auto [where, switchAt, unheardFrom] :
             { Switch { "block start", 3 * T + H }, Switch { "mid-block", 3 * T + H + H / 2 + 3 }, Switch { "period start", 4 * T },
               Switch { "after less than a period", 3 * T - H / 2, 2 * T + H + 9 },
               Switch { "one period, just after a period start", 3 * T + 1, 2 * T + 1 },
               Switch { "several periods", 4 * T - H + 1, T + H / 2 } })
        {
            const int total = switchAt + 4 * T;
            const auto input = seededNoise (total, 23);
            std::vector<int> calls;
            appendCalls (calls, unheardFrom, callLength);
            const size_t firstUnheardCall = calls.size();
            appendCalls (calls, switchAt - unheardFrom, callLength);
            const size_t firstHeardCall = calls.size();
            appendCalls (calls, total - switchAt, callLength);

            for (int slot = 0; slot < 2; ++slot)
            {
                const int other = 1 - slot;

                // Unheard beside the other slot heard (taking its transforms) or running alone.
                for (const bool otherRuns : { true, false })
                {
                    const auto switched = [&] (size_t call)
                    {
                        Roles roles {};
                        roles.runs[slot] = true;
                        roles.runs[other] = otherRuns;
                        roles.heard[slot] = call < firstUnheardCall || call >= firstHeardCall;
                        roles.heard[other] = otherRuns && ! roles.heard[slot];
                        return roles;
                    };
                    const auto allAlong = [&] (size_t)
                    {
                        Roles roles {};
                        roles.runs[slot] = roles.heard[slot] = true;
                        roles.runs[other] = otherRuns;
                        return roles;
                    };

                    std::vector<float> out[2], expected[2];
                    renderPair<DoubleConvolver> (H, T, impulses, input, calls, switched, out);
                    renderPair<DoubleConvolver> (H, T, impulses, input, calls, allAlong, expected);

                    const auto context = [&, where = where, H = H]
                    { return std::string (where) + ", head " + std::to_string (H) + ", slot " + std::to_string (slot)
                             + (otherRuns ? ", beside the other" : ", alone"); };

                    for (int i = 0; i < unheardFrom; ++i)
                        ASSERT_EQ (out[slot][(size_t) i], expected[slot][(size_t) i]) << context() << ", sample " << i << " before";

                    for (int i = unheardFrom; i < switchAt; ++i)
                        ASSERT_EQ (out[slot][(size_t) i], untouched) << context() << ", sample " << i;

                    for (int i = switchAt; i < total; ++i)
                    {
                        ASSERT_EQ (out[slot][(size_t) i], expected[slot][(size_t) i]) << context() << ", sample " << i - switchAt << " after the switch";
                        ASSERT_EQ (out[other][(size_t) i], untouched) << context() << ", the other slot, sample " << i;
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (CallLengths, UnheardSlot, ::testing::Values (1, 7, 64, 100, 256, 1000, 4096));

TEST (UnheardSlot, HeardInTurnsEachSlotSoundsAsIfHeardAllAlong)
{
    // The heard slot changes every few calls, in calls of mixed lengths, the tails on their workers.
    constexpr int H = 256, T = 1024;
    const std::vector<float> impulses[2] = { decayingImpulse (3 * T + 100, 31), decayingImpulse (2 * T + 700, 32) };
    const std::vector<int> pattern = { 1, 7, 300, 64, 1000, 37, 256, 100, 4096, 11, 245, 512 };
    std::vector<int> calls;

    for (int round = 0; round < 4; ++round)
        calls.insert (calls.end(), pattern.begin(), pattern.end());

    int total = 0;

    for (int length : calls)
        total += length;

    const auto input = seededNoise (total, 33);
    const auto heardSlot = [] (size_t call)
    { return (int) (call / 3 + call / 7) % 2; };

    std::vector<float> out[2];
    renderPair<Convolver> (
        H, T, impulses, input, calls, [&] (size_t call)
        {
                               Roles roles { { true, true }, { heardSlot (call) == 0, heardSlot (call) == 1 } };
                               return roles; },
        out);

    for (int slot = 0; slot < 2; ++slot)
    {
        std::vector<float> expected[2];
        renderPair<Convolver> (
            H, T, impulses, input, calls, [slot] (size_t)
            {
                                   Roles roles { { true, true }, { slot == 0, slot == 1 } };
                                   return roles; },
            expected);

        int switches = 0;
        size_t position = 0;

        for (size_t call = 0; call < calls.size(); ++call)
        {
            const bool heard = heardSlot (call) == slot;
            switches += call > 0 && heard && heardSlot (call - 1) != slot;

            for (size_t i = position; i < position + (size_t) calls[call]; ++i)
                ASSERT_EQ (out[slot][i], heard ? expected[slot][i] : untouched) << "slot " << slot << ", call " << call << ", sample " << i;

            position += (size_t) calls[call];
        }

        EXPECT_GE (switches, 5) << "slot " << slot;
    }
}

TEST (UnheardSlot, ThatTookInANaNStartsFromSilenceBeforeItIsHeard)
{
    // Whole head blocks: the block with the NaN completes in its own call, and the slot forgets
    // everything up to there at its next call, long before it is heard.
    constexpr int H = 64, T = 256, heardFromCall = 20, nanCall = 10;
    const std::vector<float> impulses[2] = { decayingImpulse (2 * T + 300, 12), decayingImpulse (3 * T + 100, 11) };
    auto input = seededNoise (40 * H, 24);
    input[(size_t) (nanCall * H + 5)] = std::numeric_limits<float>::quiet_NaN();
    std::vector<int> calls;
    appendCalls (calls, (int) input.size(), H);

    std::vector<float> out[2];
    renderPair<DoubleConvolver> (
        H, T, impulses, input, calls, [] (size_t call)
        {
                                     const bool second = call >= heardFromCall;
                                     return Roles { { true, true }, { ! second, second } }; },
        out);

    DoubleConvolver fresh;
    fresh.setup (H, T, impulses[1].data(), (int) impulses[1].size());
    auto afterRestart = input;
    std::fill (afterRestart.begin(), afterRestart.begin() + (nanCall + 1) * H, 0.0f);
    const auto expected = renderInCalls ([&fresh] (const float* in, float* o, int n)
                                         { fresh.process (in, o, n); },
                                         afterRestart, { H });

    for (size_t i = heardFromCall * H; i < input.size(); ++i)
        ASSERT_EQ (out[1][i], expected[i]) << "sample " << i;
}

class HeardSlot : public ::testing::TestWithParam<int>
{
};

TEST_P (HeardSlot, WhoseOutputTurnsNonFiniteInsideABlockStartsFromSilenceAtItsNextCall)
{
    // Tiny calls inside the head block, the other slot running unheard beside it: the call that
    // takes the NaN plays it, and the slot forgets everything up to that call's end.
    const int callLength = GetParam();
    constexpr int H = 64, T = 256;
    const std::vector<float> impulses[2] = { decayingImpulse (2 * T + 300, 12), decayingImpulse (3 * T + 100, 11) };
    auto input = seededNoise (6 * T, 25);
    const int nanCall = (3 * T + H / 2) / callLength, restartAt = (nanCall + 1) * callLength;
    input[(size_t) (nanCall * callLength)] = std::numeric_limits<float>::quiet_NaN();
    std::vector<int> calls;
    appendCalls (calls, (int) input.size(), callLength);

    std::vector<float> out[2];
    renderPair<DoubleConvolver> (
        H, T, impulses, input, calls, [] (size_t)
        { return Roles { { true, true }, { true, false } }; },
        out);

    DoubleConvolver fresh;
    fresh.setup (H, T, impulses[0].data(), (int) impulses[0].size());
    auto afterRestart = input;
    std::fill (afterRestart.begin(), afterRestart.begin() + restartAt, 0.0f);
    const auto expected = renderInCalls ([&fresh] (const float* in, float* o, int n)
                                         { fresh.process (in, o, n); },
                                         afterRestart, { callLength });

    EXPECT_TRUE (std::isnan (out[0][(size_t) (nanCall * callLength)]));

    for (size_t i = (size_t) restartAt; i < input.size(); ++i)
        ASSERT_EQ (out[0][i], expected[i]) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P (CallLengths, HeardSlot, ::testing::Values (1, 3));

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

    // Reset, it keeps its `ready` but has nothing set up: no output either.
    ready.reset();
    EXPECT_FALSE (pair.isReady (0));
}
} // namespace

#include "dsp/Convolver.h"
#include "tests/dsp/ConvolutionReference.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <map>
#include <string>
#include <thread>

namespace
{
using namespace ConvolutionReference;
using BrovantineVornic::Convolver;
using BrovantineVornic::DoubleConvolver;

struct StageCase
{
    const char* name;
    int irLength, headBlockSize, tailBlockSize, burstLength;
};

void PrintTo (const StageCase& stageCase, std::ostream* os) { *os << stageCase.name; }

// H = 64, T = 256 unless the case says otherwise: every combination of head, first tail and long tail.
const StageCase stageCases[] = {
    { "OneSample", 1, 64, 256, 2000 },
    { "OneHeadBlock", 64, 64, 256, 2000 },
    { "TailMinusOne", 255, 64, 256, 2000 },
    { "ExactlyTail", 256, 64, 256, 2000 },
    { "TailPlusOne", 257, 64, 256, 2000 },
    { "TwoTails", 512, 64, 256, 2000 },
    { "TwoTailsPlusOne", 513, 64, 256, 2000 },
    { "FiveTailsPlus3", 1283, 64, 256, 2000 },
    { "EqualHeadAndTail", 1283, 256, 256, 2000 },
    { "UnitHead", 100, 1, 16, 300 },
    { "RoundedUpSizes", 8500, 3000, 5000, 500 },
    { "Long166797", 166797, 128, 8192, 3000 },
    { "LargeHead", 20000, 1024, 8192, 2000 },
};

enum class Calls
{
    zeroLengthBetween,
    one,
    seven,
    hundred,
    headMinusOne,
    head,
    headPlusOne,
    fiveThousand,
    shortAndLong,
    randomMix
};

std::vector<int> callLengths (Calls calls, int headBlockSize)
{
    switch (calls)
    {
        case Calls::zeroLengthBetween: return { 0, 37, 0, 0, 11 };
        case Calls::one: return { 1 };
        case Calls::seven: return { 7 };
        case Calls::hundred: return { 100 };
        case Calls::headMinusOne: return { std::max (headBlockSize - 1, 1) };
        case Calls::head: return { headBlockSize };
        case Calls::headPlusOne: return { headBlockSize + 1 };
        case Calls::fiveThousand: return { 5000 };
        // Within one head block: direct sums, a partial block through the transforms, direct sums again.
        case Calls::shortAndLong: return { 5, std::max (headBlockSize - 9, 1), 3 };
        case Calls::randomMix: break;
    }

    std::mt19937 generator (17);
    std::uniform_int_distribution<int> length (0, 3 * headBlockSize);
    std::vector<int> lengths (61);

    for (auto& l : lengths)
        l = length (generator);

    return lengths;
}

const char* callsName (Calls calls)
{
    const char* names[] = { "ZeroLengthBetween", "One", "Seven", "Hundred", "HeadMinusOne", "Head", "HeadPlusOne",
                            "FiveThousand", "ShortAndLong", "RandomMix" };
    return names[(int) calls];
}

void PrintTo (Calls calls, std::ostream* os) { *os << callsName (calls); }

/** The impulse, a noise burst followed by silence long enough for the whole response, and the
    direct convolution over that stream; computed once per case. */
struct Reference
{
    std::vector<float> impulse, input;
    std::vector<double> expected;
    double tolerance;
};

const Reference& referenceFor (const StageCase& stageCase)
{
    static std::map<std::string, Reference> cache;
    auto& reference = cache[stageCase.name];

    if (reference.input.empty())
    {
        reference.impulse = decayingImpulse (stageCase.irLength, (unsigned) stageCase.irLength);
        reference.input = seededNoise (stageCase.burstLength, 5);
        reference.input.resize ((size_t) (stageCase.burstLength + stageCase.irLength), 0.0f);
        reference.expected = directConvolution (reference.input, reference.impulse, (int) reference.input.size());

        double energy = 0.0;

        for (float sample : reference.impulse)
            energy += (double) sample * sample;

        // Float rounding in the transforms grows with the output's size: about sqrt (energy) for noise.
        reference.tolerance = 2.0e-5 * (1.0 + std::sqrt (energy));
    }

    return reference;
}

template <typename ConvolverType>
void expectDirectConvolution (ConvolverType& convolver, const StageCase& stageCase, const std::vector<int>& lengths)
{
    const auto& reference = referenceFor (stageCase);
    ASSERT_TRUE (convolver.setup (stageCase.headBlockSize, stageCase.tailBlockSize,
                                  reference.impulse.data(), stageCase.irLength));
    ASSERT_TRUE (convolver.ready);

    const auto output = renderInCalls ([&] (const float* in, float* out, int n)
                                       { convolver.process (in, out, n); },
                                       reference.input, lengths);

    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_NEAR (output[i], reference.expected[i], reference.tolerance) << "sample " << i;
}

class ConvolverMatchesDirectSum : public ::testing::TestWithParam<std::tuple<StageCase, Calls>>
{
};

TEST_P (ConvolverMatchesDirectSum, ForEveryStageCombinationAndCallLength)
{
    const auto& [stageCase, calls] = GetParam();
    Convolver convolver;
    ASSERT_TRUE (convolver.hasWorkerThread());
    expectDirectConvolution (convolver, stageCase, callLengths (calls, stageCase.headBlockSize));
}

INSTANTIATE_TEST_SUITE_P (Stages, ConvolverMatchesDirectSum,
                          ::testing::Combine (::testing::ValuesIn (stageCases),
                                              ::testing::Values (Calls::zeroLengthBetween, Calls::one, Calls::seven,
                                                                 Calls::hundred, Calls::headMinusOne, Calls::head,
                                                                 Calls::headPlusOne, Calls::fiveThousand,
                                                                 Calls::shortAndLong, Calls::randomMix)),
                          [] (const ::testing::TestParamInfo<std::tuple<StageCase, Calls>>& param)
                          {
                              return std::string (std::get<0> (param.param).name) + "_"
                                     + callsName (std::get<1> (param.param));
                          });

class TailOnCallingThread : public ::testing::TestWithParam<StageCase>
{
};

TEST_P (TailOnCallingThread, DoubleConvolverRunsTheJobInline)
{
    DoubleConvolver convolver;
    expectDirectConvolution (convolver, GetParam(), callLengths (Calls::randomMix, GetParam().headBlockSize));
}

TEST_P (TailOnCallingThread, ConvolverWhoseWorkerCannotStartRunsTheJobInline)
{
    // No system can give a thread a stack of 2^60 bytes: the worker's start fails for real.
    Convolver convolver (std::size_t { 1 } << 60);
    ASSERT_FALSE (convolver.hasWorkerThread());
    expectDirectConvolution (convolver, GetParam(), callLengths (Calls::randomMix, GetParam().headBlockSize));
    EXPECT_FALSE (convolver.isTailPending());
}

TEST_P (TailOnCallingThread, TheBaselineKernelsMatchTheDirectSumToo)
{
    // On a CPU with AVX the other cases run the wide kernels; these run the SSE ones everywhere.
    BrovantineVornic::useSpectrumKernels (BrovantineVornic::SpectrumKernels::baseline);
    DoubleConvolver convolver;
    expectDirectConvolution (convolver, GetParam(), callLengths (Calls::randomMix, GetParam().headBlockSize));
    BrovantineVornic::useSpectrumKernels (BrovantineVornic::SpectrumKernels::widest);
}

INSTANTIATE_TEST_SUITE_P (Stages, TailOnCallingThread,
                          ::testing::Values (stageCases[5], stageCases[7], stageCases[11], stageCases[12]),
                          [] (const ::testing::TestParamInfo<StageCase>& param)
                          { return std::string (param.param.name); });

class StoppableConvolver : public Convolver
{
public:
    using Convolver::stopTail;
};

TEST (Convolver, OnceItsWorkerIsStoppedTheTailRunsOnTheCallingThread)
{
    const auto& stageCase = stageCases[7];
    const auto& reference = referenceFor (stageCase);
    StoppableConvolver convolver;
    convolver.setup (stageCase.headBlockSize, stageCase.tailBlockSize, reference.impulse.data(), stageCase.irLength);

    int calls = 0;
    const auto output = renderInCalls ([&] (const float* in, float* out, int n)
                                       {
                                           if (++calls == 9)   // a job is pending: 9 x 100 samples > 3 periods
                                               convolver.stopTail();

                                           convolver.process (in, out, n); },
                                       reference.input, { 100 });

    EXPECT_FALSE (convolver.hasWorkerThread());
    EXPECT_FALSE (convolver.isTailPending());

    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_NEAR (output[i], reference.expected[i], reference.tolerance) << "sample " << i;
}

// The long tail's first partition holds only a 1e-20 sample: with a 1e-20 input its products are
// 1e-40, below the smallest normal float. The worker must flush them (as the audio thread does)
// rather than grind through denormals; its period of output is then exact zeros.
TEST (Convolver, TheWorkerFlushesDenormalProductsToZero)
{
    constexpr int head = 64, period = 512;
    std::vector<float> impulse (3 * period + 11, 0.0f);
    impulse[2 * period + 5] = 1.0e-20f;
    impulse.back() = 1.0f; // in the next partition, and it keeps the trim from cutting the rest

    std::vector<float> input (4 * period, 0.0f);
    input[0] = 1.0e-20f;

    Convolver convolver;
    ASSERT_TRUE (convolver.setup (head, period, impulse.data(), (int) impulse.size()));
    ASSERT_TRUE (convolver.hasWorkerThread());
    const auto output = renderInCalls ([&] (const float* in, float* out, int n)
                                       { convolver.process (in, out, n); },
                                       input, { head });

    for (int i = 2 * period; i < 3 * period; ++i)
        ASSERT_EQ (output[(size_t) i], 0.0f) << "sample " << i;
}

TEST (Convolver, SizesAreRoundedUpToPowersOfTwo)
{
    struct
    {
        int requested, rounded;
    } cases[] = { { 1, 1 }, { 2, 2 }, { 3, 4 }, { 5, 8 }, { 3000, 4096 }, { 8192, 8192 }, { 8193, 16384 } };

    for (const auto& c : cases)
        EXPECT_EQ (DoubleConvolver::nextPowerOfTwo (c.requested), c.rounded) << c.requested;

    const auto impulse = decayingImpulse (20000, 1);
    Convolver convolver;
    convolver.setup (3000, 8192, impulse.data(), (int) impulse.size());
    EXPECT_EQ (convolver.getHeadBlockSize(), 4096);
    EXPECT_EQ (convolver.getTailBlockSize(), 8192);
}

TEST (Convolver, TrimsTheImpulseEndBelowOneMillionth)
{
    struct TrimCase
    {
        std::vector<float> ending;
        int keptOfEnding;
    };
    const TrimCase cases[] = {
        { { 9.9e-7f, -5e-7f, 0.0f }, 0 },
        { { 1e-6f, 0.0f }, 1 }, // exactly the threshold is not below it
        { { -2e-6f, 3e-7f }, 1 },
        { { std::nanf (""), 0.0f }, 1 }, // not a number ends the trim
    };

    for (const auto& trimCase : cases)
    {
        auto impulse = decayingImpulse (700, 3);
        const auto trimmedLength = (int) impulse.size() + trimCase.keptOfEnding;
        impulse.insert (impulse.end(), trimCase.ending.begin(), trimCase.ending.end());

        Convolver convolver;
        convolver.setup (64, 256, impulse.data(), (int) impulse.size());
        EXPECT_EQ (convolver.getIrLength(), trimmedLength);
    }

    // The trimmed convolver sounds like the shorter impulse (T < 700 + 3 < 2T + 1 vs. 2T < 700).
    auto impulse = decayingImpulse (700, 3);
    const auto input = seededNoise (3000, 8);
    const auto expected = directConvolution (input, impulse, (int) input.size());
    impulse.insert (impulse.end(), { 5e-7f, -5e-7f, 1e-7f });

    Convolver convolver;
    convolver.setup (64, 256, impulse.data(), (int) impulse.size());
    const auto output = renderInCalls ([&] (const float* in, float* out, int n)
                                       { convolver.process (in, out, n); },
                                       input, { 100 });

    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_NEAR (output[i], expected[i], 1e-4) << "sample " << i;
}

/** A convolver that is not ready, or has no stage, must not write a single sample. */
void expectOutputUntouched (DoubleConvolver& convolver)
{
    const auto input = seededNoise (3000, 2);
    std::vector<float> output (input.size(), 123.0f);

    for (size_t position = 0; position < input.size(); position += 300)
        convolver.process (input.data() + position, output.data() + position, 300);

    for (float sample : output)
        ASSERT_EQ (sample, 123.0f);
}

TEST (Convolver, LeavesTheOutputUntouchedWhenNeverSetUpSilentOrReset)
{
    {
        Convolver neverSetUp;
        EXPECT_FALSE (neverSetUp.ready);
        expectOutputUntouched (neverSetUp);
    }

    for (int length : { 0, -5, 1000 })
    {
        const std::vector<float> silence ((size_t) std::max (length, 0), 0.0f);
        Convolver silent;
        EXPECT_TRUE (silent.setup (64, 256, silence.data(), length));
        EXPECT_FALSE (silent.ready) << length;
        expectOutputUntouched (silent);
    }

    const auto impulse = decayingImpulse (1283, 4);
    Convolver reset;
    reset.setup (64, 256, impulse.data(), (int) impulse.size());
    std::vector<float> scratch (700);
    reset.process (scratch.data(), scratch.data() + 350, 350);
    reset.reset();
    EXPECT_TRUE (reset.ready);
    EXPECT_EQ (reset.getIrLength(), 0);
    expectOutputUntouched (reset);
}

TEST (Convolver, RefusesSizesItCannotPartitionAndStaysNotSetUp)
{
    struct Case
    {
        const char* what;
        int head, tail;
        bool nullImpulse, setUpBefore;
    };
    const Case cases[] = {
        { "head block 0", 0, 256, false, false },
        { "tail block 0", 64, 0, false, false },
        { "negative head block", -64, 256, false, false },
        { "head above the tail", 512, 256, false, false },
        { "head above the tail once rounded", 300, 255, false, false },
        { "tail beyond the largest", 64, 1 << 30, false, false },
        { "head overflowing when rounded", std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), false, false },
        { "no impulse to read", 64, 256, true, false },
        { "set up twice", 64, 256, false, true },
    };

    const auto impulse = decayingImpulse (1283, 4);

    for (const auto& c : cases)
    {
        DoubleConvolver convolver;

        if (c.setUpBefore)
        {
            ASSERT_TRUE (convolver.setup (64, 256, impulse.data(), (int) impulse.size()));
        }

        const bool wasReady = convolver.ready;
        EXPECT_FALSE (convolver.setup (c.head, c.tail, c.nullImpulse ? nullptr : impulse.data(), (int) impulse.size())) << c.what;
        EXPECT_EQ (convolver.ready, wasReady) << c.what;

        if (! wasReady)
        {
            EXPECT_EQ (convolver.getIrLength(), 0) << c.what;
            expectOutputUntouched (convolver);
        }
    }
}

TEST (Convolver, SettingUpAgainWithOtherSizesKeepsNothingOfTheOldState)
{
    const auto oldImpulse = decayingImpulse (5000, 10);
    const auto newImpulse = decayingImpulse (1283, 11);
    const auto oldInput = seededNoise (4000, 12), newInput = seededNoise (3000, 13);
    const auto expected = directConvolution (newInput, newImpulse, (int) newInput.size());

    Convolver convolver;
    convolver.setup (128, 512, oldImpulse.data(), (int) oldImpulse.size());
    renderInCalls ([&] (const float* in, float* out, int n)
                   { convolver.process (in, out, n); },
                   oldInput, { 77 });

    convolver.reset();
    convolver.setup (64, 256, newImpulse.data(), (int) newImpulse.size());
    const auto output = renderInCalls ([&] (const float* in, float* out, int n)
                                       { convolver.process (in, out, n); },
                                       newInput, { 100 });

    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_NEAR (output[i], expected[i], 1e-4) << "sample " << i;
}

/** Holds every long-tail job at its start until the test opens it; outlives the convolver. */
struct JobGate
{
    juce::WaitableEvent jobStarted, open { true };
    std::atomic<int> jobsFinished { 0 };
};

class GatedConvolver : public Convolver
{
public:
    explicit GatedConvolver (JobGate& gateToUse) : gate (gateToUse) {}

    // The worker may be inside runTailJob() below: stop it while this class and `gate` still exist.
    ~GatedConvolver() override { stopTail(); }

protected:
    void runTailJob() override
    {
        gate.jobStarted.signal();
        gate.open.wait (-1);
        Convolver::runTailJob();
        ++gate.jobsFinished;
    }

private:
    JobGate& gate;
};

/** Sets up a long tail (T = 256) and feeds exactly one tail period: the first hand-over. */
void handOverOneJob (Convolver& convolver)
{
    static const auto impulse = decayingImpulse (1283, 6);
    convolver.setup (64, 256, impulse.data(), (int) impulse.size());
    const auto input = seededNoise (256, 7);
    std::vector<float> output (input.size());
    convolver.process (input.data(), output.data(), (int) input.size());
}

/** Opens the gate from another thread after a while, and always before the test ends. */
struct DelayedOpener
{
    explicit DelayedOpener (JobGate& gate)
        : thread ([&gate]
                  { std::this_thread::sleep_for (std::chrono::milliseconds (100)); gate.open.signal(); }) {}
    ~DelayedOpener() { thread.join(); }
    std::thread thread;
};

TEST (Convolver, ResetRightAfterAHandOverReturnsOnlyAfterTheJobEnds)
{
    JobGate gate;
    GatedConvolver convolver (gate);
    handOverOneJob (convolver);
    ASSERT_TRUE (gate.jobStarted.wait (5000));
    EXPECT_TRUE (convolver.isTailPending());

    DelayedOpener opener (gate);
    convolver.reset();
    EXPECT_EQ (gate.jobsFinished, 1);
    EXPECT_FALSE (convolver.isTailPending());
}

TEST (Convolver, DestroyingItWhileAJobRunsLetsTheJobFinish)
{
    JobGate gate;
    auto convolver = std::make_unique<GatedConvolver> (gate);
    handOverOneJob (*convolver);
    ASSERT_TRUE (gate.jobStarted.wait (5000));

    DelayedOpener opener (gate);
    convolver.reset();
    EXPECT_EQ (gate.jobsFinished, 1);
}

TEST (Convolver, DestroyingItWhileIdleEndsTheWorker)
{
    for (int i = 0; i < 20; ++i)
    {
        Convolver convolver;
        EXPECT_TRUE (convolver.hasWorkerThread());
        handOverOneJob (convolver);
    }
}

// Two convolvers fed one stream, the second taking the first one's input transforms whenever the two
// heads are in step, as the processor runs its two impulse slots: the output must be exactly that of
// a convolver that transforms its input itself, also around a stretch in which only the first runs.
struct SharingCall
{
    int length;
    bool bothRun;
};

/** The twin, a convolver that shares its input transforms whenever it may, and one that never does,
    over six rounds of the calls: the sharing one's output must be exactly the plain one's. */
void expectSharingGivesItsOwnOutput (int H, int T, const std::vector<SharingCall>& calls, int minimumShared)
{
    const auto impulseA = decayingImpulse (3 * T + 100, 11);
    const auto impulseB = decayingImpulse (2 * T + 300, 12);
    DoubleConvolver twin, sharing, plain;
    twin.setup (H, T, impulseA.data(), (int) impulseA.size());
    sharing.setup (H, T, impulseB.data(), (int) impulseB.size());
    plain.setup (H, T, impulseB.data(), (int) impulseB.size());

    int perRound = 0;

    for (const auto& call : calls)
        perRound += call.length;

    const auto input = seededNoise (6 * perRound, 13);
    std::vector<float> twinOut (input.size()), sharingOut (input.size()), plainOut (input.size());
    bool inStep = false;
    int shared = 0, position = 0;

    for (int round = 0; round < 6; ++round)
    {
        for (const auto& call : calls)
        {
            const float* in = input.data() + position;
            const auto atBlockStart = [&]
            { return twin.getHeadInputFill() == 0 && sharing.getHeadInputFill() == 0; };
            inStep = call.bothRun && (inStep || atBlockStart());
            twin.process (in, twinOut.data() + position, call.length);

            if (call.bothRun)
            {
                plain.process (in, plainOut.data() + position, call.length);

                if (inStep && sharing.canShareInputWith (twin, call.length))
                {
                    sharing.processSharingInput (twin, in, sharingOut.data() + position, call.length);
                    ++shared;
                }
                else
                {
                    sharing.process (in, sharingOut.data() + position, call.length);
                }
            }

            inStep = call.bothRun && (inStep || atBlockStart());
            position += call.length;
        }
    }

    EXPECT_GT (shared, minimumShared) << "head " << H;

    for (size_t i = 0; i < sharingOut.size(); ++i)
        ASSERT_EQ (sharingOut[i], plainOut[i]) << "head " << H << ", sample " << i;
}

TEST (DoubleConvolver, SharingTheTwinsInputTransformGivesExactlyItsOwnOutput)
{
    expectSharingGivesItsOwnOutput (64, 256, { { 64, true }, { 64, true }, { 30, true }, { 34, true }, { 100, true }, { 28, true }, { 50, false }, { 14, false }, { 64, false }, { 64, true }, { 14, true }, { 64, true }, { 64, true }, { 40, false }, { 24, false }, { 50, true }, { 64, true }, { 64, true }, { 1, true }, { 63, true } },
                                    20);

    // A head of 1024: calls within a block as direct sums, and long ones through the transforms
    // before the block is complete.
    expectSharingGivesItsOwnOutput (1024, 2048, { { 5, true }, { 1000, true }, { 3, true }, { 16, true }, { 900, false }, { 124, false }, { 7, true }, { 1017, true }, { 1024, true }, { 64, true } },
                                    8);
}
} // namespace

//==============================================================================
// A convolver that forgets its history in the middle of a head block (where short calls take the
// direct path and keep the older blocks' sum for the rest of the block) sounds like one that only
// ever heard silence before, from the very next call on.
TEST (DoubleConvolver, ClearingHistoryMidBlockSoundsLikeAConvolverThatHeardOnlySilence)
{
    const auto impulse = seededNoise (20000, 71, 0.05f);
    const auto burst = seededNoise (10000, 72);
    const auto music = seededNoise (30000, 73);

    for (const int callLength : { 1, 7, 100 })
    {
        DoubleConvolver forgetting, fresh;
        ASSERT_TRUE (forgetting.setup (256, 8192, impulse.data(), (int) impulse.size()));
        ASSERT_TRUE (fresh.setup (256, 8192, impulse.data(), (int) impulse.size()));

        std::vector<float> scratch ((size_t) callLength);
        const std::vector<float> silence ((size_t) callLength, 0.0f);

        for (int start = 0; start + callLength <= (int) burst.size(); start += callLength)
        {
            forgetting.process (burst.data() + start, scratch.data(), callLength);
            fresh.process (silence.data(), scratch.data(), callLength);
        }

        ASSERT_NE (forgetting.getHeadInputFill(), 0) << "the history must be cleared inside a head block";
        forgetting.clearHistory();

        std::vector<float> heard (music.size()), expected (music.size());

        for (int start = 0; start + callLength <= (int) music.size(); start += callLength)
        {
            forgetting.process (music.data() + start, heard.data() + start, callLength);
            fresh.process (music.data() + start, expected.data() + start, callLength);
        }

        for (size_t i = 0; i < music.size(); ++i)
            ASSERT_NEAR (heard[i], expected[i], 1e-5f) << "call length " << callLength << ", sample " << i;
    }
}

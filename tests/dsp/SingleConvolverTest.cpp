/*
 * Checks a partitioned convolver against a directly computed convolution of the same seeded input
 * and impulse, and checks the complex multiply-accumulate kernels on their own against sums in
 * double precision. Each convolver test follows the order setup, process, reset, and covers what
 * happens when that order is broken or setup is refused. The choice of kernels is shared by the
 * whole program, so tests that change it hold a scoped object that puts the widest set back. Seeds
 * are fixed, so a failing sample or bin index can be reproduced.
 */
#include "dsp/SingleConvolver.h"
#include "tests/dsp/ConvolutionReference.h"

#include <gtest/gtest.h>

namespace
{
using namespace ConvolutionReference;
using BrovantineVornic::Buffer;
using BrovantineVornic::SingleConvolver;

struct PartitionCase
{
    int blockSize, irLength;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PartitionCase. Without it a failing case would be printed as raw bytes.
void PrintTo (const PartitionCase& c, std::ostream* os) { *os << "B " << c.blockSize << ", L " << c.irLength; }

/** Runs the convolvers with the given spectrum kernels until it goes out of scope. */
struct ScopedKernels
{
    // Must be held in a named local: an unnamed temporary would be destroyed at the end of its
    // statement, and the code after it would run with the widest kernels.
    explicit ScopedKernels (BrovantineVornic::SpectrumKernels choice) { BrovantineVornic::useSpectrumKernels (choice); }
    // Goes back to the widest set, not to the one in force before, so nested scopes would not
    // restore the outer choice.
    ~ScopedKernels() { BrovantineVornic::useSpectrumKernels (BrovantineVornic::SpectrumKernels::widest); }
};

// Nine partitions times two kernel sets give 18 runs. The impulse lengths straddle the block edge:
// with blocks of 64, lengths 63 and 64 need one segment, 65 needs two and 197 needs four.
class SingleConvolverMatchesDirectSum : public ::testing::TestWithParam<std::tuple<PartitionCase, BrovantineVornic::SpectrumKernels>>
{
};

TEST_P (SingleConvolverMatchesDirectSum, ForEveryCallLengthAndInPlace)
{
    const auto [partitions, kernels] = GetParam();
    const auto [blockSize, irLength] = partitions;
    const ScopedKernels scopedKernels (kernels);
    const auto impulse = decayingImpulse (irLength, (unsigned) irLength);
    const auto input = seededNoise (1500, 21);
    // Cut to the input's length, so the tail that rings on after the last input sample is not
    // compared.
    const auto expected = directConvolution (input, impulse, (int) input.size());
    // Rounding error grows with the number of summed taps, so the bound follows the square root of
    // the length: 4e-5 for one tap, about 1.1e-3 for 3000.
    const double tolerance = 2.0e-5 * (1.0 + std::sqrt ((double) irLength));

    // The max keeps lengths at 1 or more when the block size is 1, where blockSize - 1 would be 0
    // and blockSize - 9 negative. For a block of 64 the last pattern is 5, 55, 3.
    const std::vector<std::vector<int>> callPatterns = {
        { 0, 1 },
        { 1 },
        { std::max (blockSize - 1, 1) },
        { blockSize },
        { blockSize + 1 },
        { 3 * blockSize + 5 },
        { 5, std::max (blockSize - 9, 1), 3 } // direct sums, a partial block through the transforms, direct sums
    };

    for (const auto& lengths : callPatterns)
    {
        // A new convolver for each pattern, since input history left by the previous pattern would
        // add to the first samples.
        SingleConvolver convolver;
        ASSERT_TRUE (convolver.setup (blockSize, impulse.data(), irLength));
        // Rounded up, so a partly filled last segment counts: 197 taps in blocks of 64 give 260 /
        // 64 = 4.
        EXPECT_EQ (convolver.getNumSegments(), (irLength + blockSize - 1) / blockSize);
        const auto output = renderInCalls ([&] (const float* in, float* out, int n)
                                           { convolver.process (in, out, n); },
                                           input, lengths);

        for (size_t i = 0; i < output.size(); ++i)
            ASSERT_NEAR (output[i], expected[i], tolerance) << "calls of " << lengths.back() << ", sample " << i;
    }

    // Each chunk's input is taken before its output is written, so one array may serve as both.
    SingleConvolver convolver;
    convolver.setup (blockSize, impulse.data(), irLength);
    auto inPlace = input;

    // 1500 samples make 40 chunks of 37 and a last one of 20, which the min limits to what is
    // left. As 37 is odd, chunk ends drift through the larger blocks instead of lining up with
    // them.
    for (size_t position = 0; position < inPlace.size(); position += 37)
        convolver.process (inPlace.data() + position, inPlace.data() + position,
                           (int) std::min<size_t> (37, inPlace.size() - position));

    for (size_t i = 0; i < inPlace.size(); ++i)
        ASSERT_NEAR (inPlace[i], expected[i], tolerance) << "in place, sample " << i;
}

// Both kernel sets: on a CPU without AVX the widest are the baseline, and the cases run twice alike.
INSTANTIATE_TEST_SUITE_P (Partitions, SingleConvolverMatchesDirectSum,
                          ::testing::Combine (::testing::Values (PartitionCase { 1, 1 }, PartitionCase { 1, 40 }, PartitionCase { 64, 1 },
                                                                 PartitionCase { 64, 63 }, PartitionCase { 64, 64 }, PartitionCase { 64, 65 },
                                                                 PartitionCase { 64, 197 }, PartitionCase { 256, 1000 },
                                                                 PartitionCase { 1024, 3000 }),
                                              ::testing::Values (BrovantineVornic::SpectrumKernels::widest,
                                                                 BrovantineVornic::SpectrumKernels::baseline)));

TEST (SingleConvolver, LeavesTheOutputUntouchedWithoutPartitions)
{
    const auto input = seededNoise (300, 1);
    const auto impulse = decayingImpulse (100, 2);

    SingleConvolver neverSetUp, empty, reset;
    empty.setup (64, impulse.data(), 0);
    reset.setup (64, impulse.data(), 100);
    std::vector<float> scratch (300);
    // Runs real audio through first, so that reset has both partitions and input history to drop.
    reset.process (input.data(), scratch.data(), 300);
    reset.reset();
    EXPECT_FALSE (reset.isReady());

    for (auto* convolver : { &neverSetUp, &empty, &reset })
    {
        // A value that neither silence nor a convolution would plausibly leave behind: writing
        // zeros would fail here just as stale output would.
        std::vector<float> output (input.size(), -7.0f);
        convolver->process (input.data(), output.data(), (int) input.size());

        for (float sample : output)
            ASSERT_EQ (sample, -7.0f);
    }
}

TEST (SingleConvolver, SettingUpAgainWithAnotherBlockSizeStartsFromSilence)
{
    const auto oldImpulse = decayingImpulse (500, 3), newImpulse = decayingImpulse (300, 4);
    const auto oldInput = seededNoise (999, 5), newInput = seededNoise (1200, 6);
    const auto expected = directConvolution (newInput, newImpulse, (int) newInput.size());

    SingleConvolver convolver;
    convolver.setup (128, oldImpulse.data(), (int) oldImpulse.size());
    // 999 samples are seven blocks of 128 and 103 more, so the reset comes in the middle of a
    // block. Anything that survived it would show up against a reference computed from the new
    // input alone.
    renderInCalls ([&] (const float* in, float* out, int n)
                   { convolver.process (in, out, n); },
                   oldInput, { 50 });
    convolver.reset();
    convolver.setup (32, newImpulse.data(), (int) newImpulse.size());
    EXPECT_EQ (convolver.getBlockSize(), 32);
    const auto output = renderInCalls ([&] (const float* in, float* out, int n)
                                       { convolver.process (in, out, n); },
                                       newInput, { 45 });

    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_NEAR (output[i], expected[i], 1e-4) << "sample " << i;
}

TEST (MultiplyAccumulate, AddsTheComplexProductForEveryLengthAndNoFurther)
{
    for (int length : { 0, 1, 3, 4, 5, 8, 65, 129 })
    {
        Buffer<float> resultRe, resultIm, aRe, aIm, bRe, bIm;

        for (auto* buffer : { &resultRe, &resultIm, &aRe, &aIm, &bRe, &bIm })
        {
            // Static, so the seed runs on over buffers and lengths: the first length takes seeds 1
            // to 6, the next 7 to 12, and no two buffers share their noise.
            static unsigned seed = 0;
            const auto noise = seededNoise (length + 4, ++seed);
            buffer->setSize (length + 4);
            std::copy (noise.begin(), noise.end(), buffer->data);
        }

        // The kernel accumulates in place, so the starting values must be copied before the call.
        const std::vector<float> re0 (resultRe.data, resultRe.data + length + 4);
        const std::vector<float> im0 (resultIm.data, resultIm.data + length + 4);
        BrovantineVornic::multiplyAccumulate (resultRe.data, resultIm.data, aRe.data, aIm.data, bRe.data, bIm.data, length);

        for (int i = 0; i < length + 4; ++i)
        {
            // The four elements past the length hold noise too and must keep it. With length 0
            // they are all that is checked.
            const bool inside = i < length;
            const double re = re0[(size_t) i] + (inside ? (double) aRe.data[i] * bRe.data[i] - (double) aIm.data[i] * bIm.data[i] : 0.0);
            const double im = im0[(size_t) i] + (inside ? (double) aRe.data[i] * bIm.data[i] + (double) aIm.data[i] * bRe.data[i] : 0.0);
            ASSERT_NEAR (resultRe.data[i], re, 1e-6) << "length " << length << ", bin " << i;
            ASSERT_NEAR (resultIm.data[i], im, 1e-6) << "length " << length << ", bin " << i;
        }
    }
}
} // namespace

namespace
{
TEST (SingleConvolver, RefusesWhatItCannotPartitionAndStaysNotSetUp)
{
    struct Case
    {
        const char* what;
        int blockSize;
        bool nullImpulse;
    };
    // Each row has a single reason to be refused; the remaining arguments are usable.
    const Case cases[] = {
        { "block 0", 0, false },
        { "negative block", -64, false },
        { "block not a power of two", 96, false },
        { "block beyond the largest", SingleConvolver::maxBlockSize * 2, false },
        { "no impulse to read", 64, true },
    };
    const auto impulse = decayingImpulse (300, 3);

    for (const auto& c : cases)
    {
        SingleConvolver convolver;
        EXPECT_FALSE (convolver.setup (c.blockSize, c.nullImpulse ? nullptr : impulse.data(), (int) impulse.size())) << c.what;
        EXPECT_FALSE (convolver.isReady()) << c.what;
        EXPECT_EQ (convolver.getNumSegments(), 0) << c.what;

        std::vector<float> output (100, 7.0f);
        // The impulse merely serves as readable input here; its 300 samples cover the 100 asked
        // for.
        convolver.process (impulse.data(), output.data(), (int) output.size());

        for (float sample : output)
            ASSERT_EQ (sample, 7.0f) << c.what;
    }

    // A refused second setup must leave the first intact: 300 taps in blocks of 64 are 5 segments,
    // whereas blocks of 128 would have given 3.
    SingleConvolver twice;
    ASSERT_TRUE (twice.setup (64, impulse.data(), (int) impulse.size()));
    EXPECT_FALSE (twice.setup (128, impulse.data(), (int) impulse.size())) << "needs a reset in between";
    EXPECT_EQ (twice.getBlockSize(), 64);
    EXPECT_EQ (twice.getNumSegments(), 5);
}
} // namespace

namespace
{
TEST (SpectrumKernels, BothSetsAccumulateEveryBinAsTheDoubleSum)
{
    // Lengths around the vector width and a partition's bins: every bin of the vector part and of
    // the remainder must be accumulated, none twice and none past the end.
    for (auto kernels : { BrovantineVornic::SpectrumKernels::widest, BrovantineVornic::SpectrumKernels::baseline })
    {
        const ScopedKernels scopedKernels (kernels);

        for (int length : { 1, 3, 7, 8, 9, 15, 16, 17, 33, 257, 1025 })
        {
            const auto aRe = seededNoise (length, 1), aIm = seededNoise (length, 2);
            const auto bRe = seededNoise (length, 3), bIm = seededNoise (length, 4);
            // One element longer than the kernel is told, as a guard against writing past the end.
            auto re = seededNoise (length + 1, 5), im = seededNoise (length + 1, 6);
            const auto startRe = re, startIm = im;

            BrovantineVornic::multiplyAccumulate (re.data(), im.data(), aRe.data(), aIm.data(), bRe.data(), bIm.data(), length);

            for (int i = 0; i < length; ++i)
            {
                // Widening one factor before each product makes the whole sum run in double, so
                // the tolerance covers the kernel's float rounding only.
                const double expectedRe = (double) startRe[(size_t) i] + (double) aRe[(size_t) i] * bRe[(size_t) i]
                                          - (double) aIm[(size_t) i] * bIm[(size_t) i];
                const double expectedIm = (double) startIm[(size_t) i] + (double) aRe[(size_t) i] * bIm[(size_t) i]
                                          + (double) aIm[(size_t) i] * bRe[(size_t) i];
                ASSERT_NEAR (re[(size_t) i], expectedRe, 1.0e-6) << "length " << length << ", bin " << i;
                ASSERT_NEAR (im[(size_t) i], expectedIm, 1.0e-6) << "length " << length << ", bin " << i;
            }

            // Compared exactly, because an element that is not written keeps its value bit for
            // bit.
            EXPECT_EQ (re[(size_t) length], startRe[(size_t) length]) << "nothing past the end, length " << length;
            EXPECT_EQ (im[(size_t) length], startIm[(size_t) length]) << "nothing past the end, length " << length;
        }
    }
}
} // namespace

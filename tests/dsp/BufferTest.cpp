/*
 * Checks how Buffer and SplitComplexBuffer manage their sample storage: alignment and zeroing on
 * sizing, release at size 0, copying and swapping. Most tests write a known ramp, run one
 * operation, then compare samples, sizes or storage pointers. Each test builds its own buffers, so
 * they can run in any order.
 */
#include "dsp/Buffer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
using BrovantineVornic::Buffer;
using BrovantineVornic::SplitComplexBuffer;

// 16 bytes is the alignment that aligned SSE loads and stores require.
bool isAligned (const void* pointer) { return reinterpret_cast<std::uintptr_t> (pointer) % 16 == 0; }

// Every sample differs from its neighbours, so a shifted or partial copy shows; whole numbers this
// small are exact in float, which allows EXPECT_EQ.
void fill (Buffer<float>& buffer, float first)
{
    for (int i = 0; i < buffer.size; ++i)
        buffer.data[i] = first + (float) i;
}

TEST (Buffer, SizesAlignedZeroedStorageAndReleasesIt)
{
    Buffer<float> buffer;
    EXPECT_EQ (buffer.data, nullptr);
    EXPECT_EQ (buffer.size, 0);
    EXPECT_FALSE (buffer.enabled);

    for (int size : { 1, 3, 4, 5, 17, 1000 })
    {
        buffer.setSize (size);
        ASSERT_EQ (buffer.size, size);
        ASSERT_TRUE (isAligned (buffer.data)) << size;

        for (int i = 0; i < size; ++i)
            ASSERT_EQ (buffer.data[i], 0.0f);

        // Leaves non-zero samples behind, so the next size's zero check cannot pass merely because
        // reused memory was still zero.
        fill (buffer, 1.0f);
    }

    buffer.enabled = true;
    buffer.setSize (0);
    EXPECT_EQ (buffer.size, 0);
    EXPECT_EQ (buffer.data, nullptr);

    // Gives clear() storage to release, since the buffer is already empty here.
    buffer.setSize (8);
    buffer.clear();
    EXPECT_EQ (buffer.size, 0);
    EXPECT_EQ (buffer.data, nullptr);
    EXPECT_TRUE (buffer.enabled);
}

TEST (Buffer, SettingTheCurrentSizeKeepsTheStorageAndZeroesIt)
{
    Buffer<float> buffer;
    buffer.setSize (33);
    fill (buffer, 5.0f);
    const float* storage = buffer.data;

    buffer.setSize (33);
    EXPECT_EQ (buffer.data, storage);

    for (int i = 0; i < 33; ++i)
        ASSERT_EQ (buffer.data[i], 0.0f);
}

TEST (Buffer, CopiesItsOwnSizeAndIgnoresItself)
{
    Buffer<float> source, target, shorter;
    source.setSize (12);
    target.setSize (12);
    shorter.setSize (5);
    fill (source, 10.0f);

    target.copyFrom (source);
    shorter.copyFrom (source);

    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (target.data[i], 10.0f + (float) i);

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (shorter.data[i], 10.0f + (float) i);

    // The last sample must still be 10 + 11 = 21 after the self-copy.
    target.copyFrom (target);
    EXPECT_EQ (target.data[11], 21.0f);
}

TEST (Buffer, SwapExchangesSamplesAndSizesButNotTheEnabledFlags)
{
    Buffer<float> a, b;
    a.setSize (4);
    b.setSize (9);
    fill (a, 1.0f);
    fill (b, 100.0f);
    a.enabled = true;
    const float* storageA = a.data;
    const float* storageB = b.data;

    a.swap (b);

    EXPECT_EQ (a.size, 9);
    EXPECT_EQ (b.size, 4);
    EXPECT_EQ (a.data, storageB);
    EXPECT_EQ (b.data, storageA);
    // The last samples moved with their storage: 100 + 8 from b, 1 + 3 from a.
    EXPECT_EQ (a.data[8], 108.0f);
    EXPECT_EQ (b.data[3], 4.0f);
    EXPECT_TRUE (a.enabled);
    EXPECT_FALSE (b.enabled);
}

TEST (SplitComplexBuffer, SizesBothHalvesZeroedAndAligned)
{
    SplitComplexBuffer spectrum;
    EXPECT_EQ (spectrum.size, 0);

    spectrum.setSize (65);
    EXPECT_EQ (spectrum.size, 65);
    ASSERT_EQ (spectrum.re.size, 65);
    ASSERT_EQ (spectrum.im.size, 65);
    EXPECT_TRUE (isAligned (spectrum.re.data));
    EXPECT_TRUE (isAligned (spectrum.im.data));

    // One mark in each half, so the repeated setSize must zero both re and im.
    spectrum.re.data[64] = 1.0f;
    spectrum.im.data[0] = 2.0f;
    spectrum.setSize (65);
    EXPECT_EQ (spectrum.re.data[64], 0.0f);
    EXPECT_EQ (spectrum.im.data[0], 0.0f);
}
} // namespace

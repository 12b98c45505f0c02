// The built Nimbravox.so as a demanding host drives it, through the raw VST2 entry point: random
// block lengths (also longer than announced), sample-rate changes, automation from a second thread
// and state chunks from a third while audio runs. Nothing may crash or hang, every sample must be
// finite, and a steady input must give the same reverb whatever the block lengths.
#include "support/RawVst2Plugin.h"
#include "plugin/FloatParameter.h"
#include "support/XDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include <dlfcn.h>

namespace
{
// The VST2 ABI's numbers for the editor, which RawVst2Plugin does not wrap.
constexpr int effEditOpen = 14, effEditClose = 15, effEditIdle = 19;

using Channels = RawVst2Plugin::Channels;

/** The built library, loaded once: JUCE's statics inside expect to live until the process ends. */
void* pluginLibrary()
{
    static void* const library = ::dlopen (NIMBRAVOX_VST2_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    return library;
}

float steadyInput (long sample, int channel, double sampleRate)
{
    const double t = (double) sample / sampleRate;
    return (float) (0.4 * std::sin (2.0 * M_PI * 220.0 * t + channel) + 0.1 * std::sin (2.0 * M_PI * 1375.0 * t));
}

/** numSamples of the steady stereo input, from sample `start` on. */
Channels steadyBlock (long start, int numSamples, double sampleRate)
{
    Channels block (2, std::vector<float> ((size_t) numSamples));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            block[(size_t) c][(size_t) i] = steadyInput (start + i, c, sampleRate);
    return block;
}

long countNonFinite (const Channels& block)
{
    long count = 0;
    for (const auto& channel : block)
        count += std::count_if (channel.begin(), channel.end(), [] (float x)
                                { return ! std::isfinite (x); });
    return count;
}

TEST (Vst2Stress, SurvivesRandomBlocksRateChangesAutomationAndStateFromOtherThreads)
{
    RawVst2Plugin plugin (pluginLibrary());
    ASSERT_TRUE (plugin.isValid()) << ::dlerror();
    ASSERT_TRUE (plugin.open (2, 2, 44100.0, 512));

    // A few distinct states to throw at it while it plays.
    std::vector<std::vector<char>> chunks;
    for (float value : { 0.0f, 0.3f, 1.0f })
    {
        for (int p = 0; p < plugin.numParameters(); ++p)
            plugin.setParameter (p, p == FloatParameter::bypass ? 0.0f : value);
        chunks.push_back (plugin.chunk());
        ASSERT_FALSE (chunks.back().empty());
    }

    constexpr double rates[] = { 22050, 44100, 48000, 88200, 96000, 192000 };
    constexpr int announcedSizes[] = { 32, 256, 512, 1024 };
    constexpr double secondsPerRate = 0.25;

    std::atomic<bool> audioRunning { false }, finished { false };
    std::atomic<long> parameterChanges { 0 }, stateChanges { 0 };

    std::thread automation ([&]
                            {
        std::mt19937 random (11);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        while (! finished)
        {
            const int index = (int) (random() % (unsigned) plugin.numParameters());
            // Bypass stays off mostly, so the chain keeps running.
            const float value = index == FloatParameter::bypass ? (unit (random) < 0.1f ? 1.0f : 0.0f) : unit (random);
            plugin.setParameter (index, value);
            (void) plugin.getParameter (index);
            ++parameterChanges;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        } });

    std::thread state ([&]
                       {
        std::mt19937 random (12);
        while (! finished)
        {
            if (audioRunning)
            {
                plugin.setChunk (chunks[random() % chunks.size()]);
                EXPECT_FALSE (plugin.chunk().empty());
                ++stateChanges;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        } });

    std::mt19937 random (13);
    long nonFinite = 0, blocks = 0;
    float loudest = 0.0f;
    double slowestBlockSeconds = 0.0;

    for (int round = 0; round < 2; ++round)
    {
        auto order = std::vector<double> (std::begin (rates), std::end (rates));
        std::shuffle (order.begin(), order.end(), random);

        for (double rate : order)
        {
            const int announced = announcedSizes[random() % std::size (announcedSizes)];
            plugin.restart (rate, announced);
            audioRunning = true;

            std::uniform_int_distribution<int> lengths (1, 2 * announced);
            for (long done = 0; done < (long) (secondsPerRate * rate);)
            {
                const int n = lengths (random);
                const auto in = steadyBlock (done, n, rate);
                const auto began = std::chrono::steady_clock::now();
                const auto out = plugin.process (in);
                slowestBlockSeconds = std::max (slowestBlockSeconds,
                                                std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count());
                nonFinite += countNonFinite (out);
                for (const auto& channel : out)
                    for (float x : channel)
                        if (std::isfinite (x))
                            loudest = std::max (loudest, std::abs (x));
                done += n;
                ++blocks;
            }
            audioRunning = false;
        }
    }

    finished = true;
    automation.join();
    state.join();

    EXPECT_EQ (nonFinite, 0) << "over " << blocks << " blocks";
    EXPECT_GT (loudest, 0.05f) << "it must have played, not only been silent";
    EXPECT_GT (parameterChanges.load(), 100);
    EXPECT_GT (stateChanges.load(), 10);
    std::printf ("%ld blocks, %ld parameter changes, %ld state changes, slowest block %.1f ms\n", blocks,
                 parameterChanges.load(), stateChanges.load(), 1000.0 * slowestBlockSeconds);
    // Not a speed check: a block that takes seconds means the audio thread waited on something.
    EXPECT_LT (slowestBlockSeconds, 2.0);
}

/** The left channel of the steady input rendered at 48 kHz in blocks whose lengths come from
    nextLength; at sample reannounceAt (if any) the host announces newAnnounced instead. */
template <typename NextLength>
std::vector<float> renderSteady (int announced, long numSamples, NextLength nextLength,
                                 long reannounceAt = -1, int newAnnounced = 0)
{
    constexpr double rate = 48000.0;
    RawVst2Plugin plugin (pluginLibrary());
    if (! plugin.isValid() || ! plugin.open (2, 2, rate, announced))
        return {};

    // The noise bed steps its level once per block: without it the result may not depend on the blocks.
    plugin.setParameter (FloatParameter::noise, 0.0f);
    plugin.setParameter (FloatParameter::reverbMix, 0.7f);
    plugin.restart (rate, announced);

    std::vector<float> left;
    left.reserve ((size_t) numSamples);
    for (long done = 0; done < numSamples;)
    {
        if (done == reannounceAt)
            plugin.restart (rate, newAnnounced);
        long n = std::min<long> (nextLength(), numSamples - done);
        if (done < reannounceAt)
            n = std::min (n, reannounceAt - done);
        const auto out = plugin.process (steadyBlock (done, (int) n, rate));
        left.insert (left.end(), out[0].begin(), out[0].end());
        done += n;
    }
    return left;
}

TEST (Vst2Stress, SteadyInputGivesTheSameReverbWhateverTheBlockLengths)
{
    constexpr int announced = 512;
    constexpr long numSamples = 48000 * 2; // past several tail periods of the long impulse

    const auto reference = renderSteady (announced, numSamples, []
                                         { return announced; });
    ASSERT_EQ ((long) reference.size(), numSamples);

    // The first two blocks carry the start-up mute and fade, whose shape follows their length:
    // keep those two as in the reference, then change the length on every block, up to twice announced.
    std::mt19937 random (21);
    int blockIndex = 0;
    const auto varied = renderSteady (announced, numSamples, [&]
                                      { return blockIndex++ < 2 ? announced : 1 + (int) (random() % (2 * announced)); });
    ASSERT_EQ (varied.size(), reference.size());

    const float peak = *std::max_element (reference.begin(), reference.end());
    ASSERT_GT (peak, 0.1f) << "the reverb must sound for the comparison to mean anything";

    long worst = 0;
    for (long i = 0; i < numSamples; ++i)
        if (std::abs (varied[(size_t) i] - reference[(size_t) i]) > std::abs (varied[(size_t) worst] - reference[(size_t) worst]))
            worst = i;
    std::printf ("largest difference %.3g at sample %ld (peak %.3f)\n",
                 std::abs (varied[(size_t) worst] - reference[(size_t) worst]), worst, peak);
    // Partitioned FFTs round differently for other call lengths; a gap or a jump would be far larger.
    EXPECT_NEAR (varied[(size_t) worst], reference[(size_t) worst], 1e-4f * peak) << "sample " << worst;
}

TEST (Vst2Stress, SteadyInputStaysContinuousWhenTheHostAnnouncesANewBlockSize)
{
    constexpr int announced = 512, newAnnounced = 128;
    constexpr long numSamples = 48000 * 2, changeAt = 48000;

    const auto reference = renderSteady (announced, numSamples, []
                                         { return announced; });
    const auto changed = renderSteady (
        announced, numSamples, []
        { return announced; },
        changeAt, newAnnounced);
    ASSERT_EQ ((long) reference.size(), numSamples);
    ASSERT_EQ (changed.size(), reference.size());

    // Preparing again clears the pitch shifters, so the two differ a little after the change; what
    // must not happen is a step (a click, or a block of silence) larger than the signal ever makes.
    float largestStep = 0.0f, largestReferenceStep = 0.0f;
    for (long i = 1; i < numSamples; ++i)
    {
        largestReferenceStep = std::max (largestReferenceStep, std::abs (reference[(size_t) i] - reference[(size_t) i - 1]));
        largestStep = std::max (largestStep, std::abs (changed[(size_t) i] - changed[(size_t) i - 1]));
    }
    EXPECT_LT (largestStep, 1.5f * largestReferenceStep) << "a click or a gap where the block size changed";
}
} // namespace

namespace
{
/** A plain X window to host the editor in; libX11 is loaded at run time, as JUCE does. */
class ParentWindow
{
public:
    ParentWindow()
    {
        const char* name = std::getenv ("DISPLAY");
        void* x11 = name != nullptr && *name != 0 ? ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL) : nullptr;
        if (x11 == nullptr)
            return;
        openDisplay = reinterpret_cast<void* (*) (const char*)> (::dlsym (x11, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<int (*) (void*)> (::dlsym (x11, "XCloseDisplay"));
        rootWindow = reinterpret_cast<unsigned long (*) (void*)> (::dlsym (x11, "XDefaultRootWindow"));
        createWindow = reinterpret_cast<unsigned long (*) (void*, unsigned long, int, int, unsigned, unsigned, unsigned,
                                                           unsigned long, unsigned long)> (::dlsym (x11, "XCreateSimpleWindow"));
        mapWindow = reinterpret_cast<int (*) (void*, unsigned long)> (::dlsym (x11, "XMapWindow"));
        destroyWindow = reinterpret_cast<int (*) (void*, unsigned long)> (::dlsym (x11, "XDestroyWindow"));
        flush = reinterpret_cast<int (*) (void*)> (::dlsym (x11, "XFlush"));
        if (! (openDisplay && closeDisplay && rootWindow && createWindow && mapWindow && destroyWindow && flush))
            return;
        display = openDisplay (name);
        if (display == nullptr)
            return;
        window = createWindow (display, rootWindow (display), 0, 0, 800, 466, 0, 0, 0);
        mapWindow (display, window);
        flush (display);
    }

    ~ParentWindow()
    {
        if (display == nullptr)
            return;
        destroyWindow (display, window);
        closeDisplay (display);
    }

    void* display = nullptr;
    unsigned long window = 0;

private:
    void* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (void*) = nullptr;
    unsigned long (*rootWindow) (void*) = nullptr;
    unsigned long (*createWindow) (void*, unsigned long, int, int, unsigned, unsigned, unsigned, unsigned long,
                                   unsigned long) = nullptr;
    int (*mapWindow) (void*, unsigned long) = nullptr;
    int (*destroyWindow) (void*, unsigned long) = nullptr;
    int (*flush) (void*) = nullptr;
};

TEST (Vst2Stress, EditorOpensAndClosesRepeatedlyWhileAudioAndAutomationRun)
{
    // A bare X server knows none of the window manager's atoms, which JUCE only looks up.
    XDisplay::internWindowManagerAtoms();
    ParentWindow parent;
    if (parent.display == nullptr)
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";

    RawVst2Plugin plugin (pluginLibrary());
    ASSERT_TRUE (plugin.isValid()) << ::dlerror();
    constexpr int blockSize = 256;
    ASSERT_TRUE (plugin.open (2, 2, 48000.0, blockSize));

    std::atomic<bool> finished { false };
    std::atomic<long> nonFinite { 0 }, blocks { 0 };
    std::atomic<double> slowestBlockSeconds { 0.0 };

    std::thread audio ([&]
                       {
        for (long done = 0; ! finished; done += blockSize)
        {
            const auto in = steadyBlock (done, blockSize, 48000.0);
            const auto began = std::chrono::steady_clock::now();
            const auto out = plugin.process (in);
            const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count();
            if (seconds > slowestBlockSeconds)
                slowestBlockSeconds = seconds;
            nonFinite += countNonFinite (out);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        } });

    std::thread automation ([&]
                            {
        std::mt19937 random (31);
        while (! finished)
        {
            plugin.setParameter ((int) (random() % (unsigned) FloatParameter::bypass), (float) (random() % 1000) / 999.0f);
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        } });

    // The host's own thread, the plug-in's message thread: it opens and closes the editor and idles it.
    int opened = 0;
    for (int cycle = 0; cycle < 20; ++cycle)
    {
        opened += plugin.dispatch (effEditOpen, 0, 0, reinterpret_cast<void*> (parent.window)) == 1 ? 1 : 0;
        for (int idle = 0; idle < 5; ++idle)
        {
            plugin.dispatch (effEditIdle);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        plugin.dispatch (effEditClose);
    }

    finished = true;
    audio.join();
    automation.join();

    EXPECT_EQ (opened, 20);
    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (nonFinite.load(), 0);
    EXPECT_LT (slowestBlockSeconds.load(), 2.0) << "the audio thread waited for the editor";
}
} // namespace

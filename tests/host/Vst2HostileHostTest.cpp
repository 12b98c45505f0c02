// The built Nimbravox.so under a hostile or sloppy host, through the raw VST2 entry point: absurd
// parameter values, chunks and preset files, absurd sample rates, processing while switched off,
// and channel pointers that are shared, null or used for longer blocks than announced. Nothing may
// crash or hang, every sample must be finite, and once the short impulse has passed the instance
// must sound exactly like a clean one with the same settings.
#include "plugin/ProductNames.h"
#include "plugin/FloatParameter.h"
#include "support/RawVst2Plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <dlfcn.h>

namespace
{
// The VST2 ABI's numbers.
constexpr int effMainsChanged = 12;

constexpr double sampleRate = 44100.0;
// Block length given to open() and restart(). render() steps by it, while the pointer tests and
// the switched-off case go beyond it on purpose.
constexpr int announced = 512;

using Channels = RawVst2Plugin::Channels;

// The handle is a function-local static that is never closed, so every instance shares one loaded
// library. dlopen returns null on failure, and the tests then print dlerror(). RTLD_NOW makes an
// unresolved symbol fail here instead of in the middle of a test.
void* pluginLibrary()
{
    static void* const library = ::dlopen (NIMBRAVOX_VST2_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    return library;
}

/** A steady stereo signal: two tones and a slow beat, from sample `start` on. */
Channels steadyBlock (long start, int numSamples)
{
    Channels block (2, std::vector<float> ((size_t) numSamples));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
        {
            // Time comes from the absolute sample index, so a block starting at 512 continues the
            // one starting at 0 without a jump in phase.
            const double t = (double) (start + i) / sampleRate;
            // The channel number shifts the 330 Hz tone by one radian, so left and right differ
            // and swapped channels would show. The sum stays within 0.4.
            block[(size_t) c][(size_t) i] = (float) (0.3 * std::sin (2.0 * M_PI * 330.0 * t + c)
                                                     + 0.1 * std::sin (2.0 * M_PI * 2750.0 * t) * std::sin (2.0 * M_PI * 3.0 * t));
        }
    return block;
}

bool allFinite (const Channels& block)
{
    for (const auto& channel : block)
        if (! std::all_of (channel.begin(), channel.end(), [] (float x)
                           { return std::isfinite (x); }))
            return false;
    return true;
}

/** Runs work on its own thread; a hang ends the test program (a guard, not a speed check). */
void withHangGuard (const std::string& what, const std::function<void()>& work)
{
    // launch::async forces a real thread. A deferred task would run only inside get(), and
    // wait_for would never report it ready.
    auto done = std::async (std::launch::async, work);

    if (done.wait_for (std::chrono::seconds (120)) != std::future_status::ready)
    {
        std::fprintf (stderr, "hangs: %s\n", what.c_str());
        // Returning or throwing would not help: the destructor of a future from std::async waits
        // for its thread and would hang as well. _Exit leaves at once, without destructors or exit
        // handlers.
        std::_Exit (3);
    }

    // Rethrows on the test's thread whatever work threw.
    done.get();
}

/** The state text of a chunk with one attribute's value replaced, in a fresh envelope. */
std::vector<char> withAttribute (const std::vector<char>& chunk, const std::string& name, const std::string& value)
{
    // Eight header bytes plus the closing zero make nine. Anything shorter goes back unchanged,
    // because the iterator arithmetic below would leave the buffer.
    if (chunk.size() < 9)
        return chunk;

    std::string text (chunk.begin() + 8, chunk.end() - 1);
    // The leading space ties the match to a whole attribute name. If the attribute is absent, the
    // text stays as it was and nothing reports it. The name is used as a regex and the value as a
    // replacement format, so special characters such as $ would not be taken literally.
    text = std::regex_replace (text, std::regex (" " + name + "=\"[^\"]*\""), " " + name + "=\"" + value + "\"");

    // The first four header bytes are kept. The next four are overwritten with the new text
    // length, lowest byte first: a length of 300 becomes 44, 1, 0, 0.
    std::vector<char> result (chunk.begin(), chunk.begin() + 8);
    const auto length = (std::uint32_t) text.size();
    for (int i = 0; i < 4; ++i)
        result[(size_t) (4 + i)] = (char) (length >> (8 * i));
    result.insert (result.end(), text.begin(), text.end());
    // The closing zero is not counted in the stored length.
    result.push_back (0);
    return result;
}

/** An open instance whose sound depends on the last second of input only: the short impulse, no
    noise bed, no drift (HQ off). */
std::unique_ptr<RawVst2Plugin> openPlugin()
{
    auto plugin = std::make_unique<RawVst2Plugin> (pluginLibrary());
    // A failed load or open gives a null pointer, so callers check the result before use.
    if (! plugin->isValid() || ! plugin->open (2, 2, sampleRate, announced))
        return {};

    plugin->setParameter (FloatParameter::decay, 0.0f);
    plugin->setParameter (FloatParameter::noise, 0.0f);
    plugin->setParameter (FloatParameter::reverbMix, 0.6f);
    // The chunk is read after the three setParameter calls, so writing it back keeps their values
    // and changes HQ alone.
    plugin->setChunk (withAttribute (plugin->chunk(), "HQ", "0"));
    return plugin;
}

/** seconds of the steady input through the plug-in, in announced blocks; the left and right outputs. */
Channels render (RawVst2Plugin& plugin, double seconds)
{
    // Each call starts again at sample 0 of the steady signal, so two instances rendered for the
    // same time get identical input. Only whole blocks are processed, so the result can be longer
    // than asked: 0.25 s is 11025 samples, which takes 22 blocks and returns 11264.
    Channels out (2);
    const auto numSamples = (long) (seconds * sampleRate);
    for (long done = 0; done < numSamples; done += announced)
    {
        const auto block = plugin.process (steadyBlock (done, announced));
        for (size_t c = 0; c < 2; ++c)
            out[c].insert (out[c].end(), block[c].begin(), block[c].end());
    }
    return out;
}

//==============================================================================
struct HostileCase
{
    const char* what;
    // Takes the owning pointer by reference so that a case can replace the whole instance, as the
    // default preset case does.
    std::function<void (std::unique_ptr<RawVst2Plugin>&)> act;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's description in its
// messages instead of raw bytes.
void PrintTo (const HostileCase& c, std::ostream* os) { *os << c.what; }

class HostileHost : public ::testing::TestWithParam<HostileCase>
{
};

TEST_P (HostileHost, LeavesTheInstanceFiniteAndAsAFreshOneOnceTheImpulseHasPassed)
{
    auto plugin = openPlugin();
    ASSERT_NE (plugin, nullptr) << ::dlerror();

    withHangGuard (GetParam().what, [&]
                   {
        GetParam().act (plugin);

        // The instance plays on right after the mistake; a suspended one has had its own check.
        const auto after = render (*plugin, 0.25);
        EXPECT_TRUE (allFinite (after)) << "right after the mistake"; });

    ASSERT_NE (plugin, nullptr);

    // A clean instance with exactly the settings the hostile one ended up with.
    auto clean = openPlugin();
    ASSERT_NE (clean, nullptr);
    // The settings are copied after the mistake, so the test does not prescribe what a bad value
    // turns into. It only asks that the sound fits the settings the instance reports.
    clean->setChunk (plugin->chunk());

    const auto heard = render (*plugin, 1.5);
    const auto expected = render (*clean, 1.5);
    // Needed besides the comparison below: std::max (largest, NaN) keeps largest, so a NaN sample
    // would not raise the measured difference.
    EXPECT_TRUE (allFinite (heard));

    // Only the last 0.3 s count. 1.5 s renders 66560 samples, so comparison starts at 53330, about
    // 1.2 s in. By then the different histories of the two instances have left the short impulse.
    const auto compareFrom = heard[0].size() - (size_t) (0.3 * sampleRate);
    double largestDifference = 0.0, loudest = 0.0;
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = compareFrom; i < heard[c].size(); ++i)
        {
            largestDifference = std::max (largestDifference, (double) std::abs (heard[c][i] - expected[c][i]));
            loudest = std::max (loudest, (double) std::abs (expected[c][i]));
        }

    // With the input volume at zero, silence is the right result, so loudness is demanded only
    // above it.
    if (clean->getParameter (FloatParameter::inputVolume) > 0.0f)
    {
        EXPECT_GT (loudest, 0.01) << "the clean instance plays";
    }
    // The tolerance is absolute up to a peak of 1 and relative above it: a peak of 0.4 allows
    // 1e-4, a peak of 2.5 allows 2.5e-4.
    EXPECT_LT (largestDifference, 1.0e-4 * std::max (1.0, loudest));
}

void setOnBassTrebleAndInputVolume (RawVst2Plugin& plugin, float value)
{
    for (int index : { FloatParameter::bass, FloatParameter::treble, FloatParameter::inputVolume })
        plugin.setParameter (index, value);
}

void restartAtBadRateThenSane (RawVst2Plugin& plugin, double badRate)
{
    plugin.restart (badRate, announced);

    // Unprepared: the input passes unchanged.
    const auto in = steadyBlock (0, announced);
    for (int b = 0; b < 4; ++b)
    {
        // The same block goes in four times and must come back bit for bit. With the reverb mix at
        // 0.6, any processing at all would break the equality.
        const auto out = plugin.process (in);
        EXPECT_EQ (out, in) << "at " << badRate << " Hz, block " << b;
    }

    // Back to the rate the clean instance is opened with; otherwise the two could not be compared.
    plugin.restart (sampleRate, announced);
}

const float inf = std::numeric_limits<float>::infinity();

// The plain parameter cases check nothing themselves; the test body judges them by finite output
// and by the match with the clean instance.
INSTANTIATE_TEST_SUITE_P (Mistakes, HostileHost, ::testing::Values (HostileCase { "NaN parameter values", [] (auto& p)
                                                                                  { setOnBassTrebleAndInputVolume (*p, std::nanf ("")); } },
                                                                    HostileCase { "1e38 parameter values", [] (auto& p)
                                                                                  { setOnBassTrebleAndInputVolume (*p, 1e38f); } },
                                                                    HostileCase { "-1e38 parameter values", [] (auto& p)
                                                                                  { setOnBassTrebleAndInputVolume (*p, -1e38f); } },
                                                                    HostileCase { "inf parameter values", [] (auto& p)
                                                                                  { setOnBassTrebleAndInputVolume (*p, inf); } },
                                                                    HostileCase { "-inf parameter values", [] (auto& p)
                                                                                  { setOnBassTrebleAndInputVolume (*p, -inf); } },
                                                                    HostileCase { "huge finite values in a chunk", [] (auto& p)
                                                                                  {
        // The inner call edits InputVolume, the outer one Bass, and both arrive in a single
        // setChunk. Both numbers are below the float maximum of about 3.4e38, so they stay finite
        // as floats and a check for infinity alone would not catch them.
        p->setChunk (withAttribute (withAttribute (p->chunk(), "InputVolume", "6e37"), "Bass", "1e20"));
        EXPECT_EQ (p->getParameter (FloatParameter::inputVolume), 1.0f);
        EXPECT_EQ (p->getParameter (FloatParameter::bass), 1.0f); } },
                                                                    HostileCase { "huge finite values in the default preset", [] (auto& p)
                                                                                  {
        const auto folder = ProductNames().getPresetFolder();
        ASSERT_TRUE (folder.createDirectory().wasOk());
        const auto preset = folder.getChildFile ("01 - Default.qzv");
        // Decay, Noise and HQ repeat the zeros set by openPlugin(), because this instance does not
        // come from there and the comparison still needs the short impulse and no noise.
        ASSERT_TRUE (preset.replaceWithText ("<Nimbravox_SETTINGS Bass=\"1e20\" Treble=\"-3e30\" ReverbMix=\"0.6\" Decay=\"0\""
                                             " Noise=\"0\" NoiseEnvelope=\"0\" InputVolume=\"6e37\" OutputVolume=\"0.5\""
                                             " Bypass=\"0\" Limiter=\"0\" Mono=\"0\" HQ=\"0\"/>"));
        // The file has to be in place before this construction, and it is deleted right after, so
        // the clean instance built later does not meet it. The new instance is created before the
        // assignment destroys the old one, so both exist for a moment.
        p = std::make_unique<RawVst2Plugin> (pluginLibrary());
        preset.deleteFile();
        ASSERT_TRUE (p->open (2, 2, sampleRate, announced));
        EXPECT_EQ (p->getParameter (FloatParameter::bass), 1.0f);
        EXPECT_EQ (p->getParameter (FloatParameter::treble), 0.0f);
        EXPECT_EQ (p->getParameter (FloatParameter::inputVolume), 1.0f); } },
                                                                    HostileCase { "rate inf", [] (auto& p)
                                                                                  { restartAtBadRateThenSane (*p, std::numeric_limits<double>::infinity()); } },
                                                                    HostileCase { "rate NaN", [] (auto& p)
                                                                                  { restartAtBadRateThenSane (*p, std::nan ("")); } },
                                                                    HostileCase { "rate 0", [] (auto& p)
                                                                                  { restartAtBadRateThenSane (*p, 0.0); } },
                                                                    HostileCase { "rate -1", [] (auto& p)
                                                                                  { restartAtBadRateThenSane (*p, -1.0); } },
                                                                    HostileCase { "rate 1e8", [] (auto& p)
                                                                                  { restartAtBadRateThenSane (*p, 1e8); } },
                                                                    HostileCase { "rate 1e9", [] (auto& p)
                                                                                  { restartAtBadRateThenSane (*p, 1e9); } },
                                                                    HostileCase { "rate 1000", [] (auto& p)
                                                                                  { restartAtBadRateThenSane (*p, 1000.0); } },
                                                                    HostileCase { "processing while switched off", [] (auto& p)
                                                                                  {
        // Sound is played first, so that silence afterwards cannot simply come from an instance
        // that never had any input.
        render (*p, 0.1);
        // A value of 0 suspends the plug-in and 1 resumes it. It must be resumed at the end,
        // because the test body renders from this instance next.
        p->dispatch (effMainsChanged, 0, 0);
        for (int n : { announced, 3 * announced, 17 })
        {
            // The input is not silent, so exact zeros also rule out that it is merely passed
            // through.
            const auto out = p->process (steadyBlock (0, n));
            for (const auto& channel : out)
                EXPECT_TRUE (std::all_of (channel.begin(), channel.end(), [] (float x) { return x == 0.0f; }))
                    << "silence while off, block of " << n;
        }
        p->dispatch (effMainsChanged, 0, 1); } }));

//==============================================================================
// How a host may lay out its channel pointers for one block.
enum class Layout
{
    separate,
    inPlace,
    nullRightOutput,
    sharedOutput,
    nullInputs,
    // Writing one output destroys the input of the other channel, so a plug-in that finishes left
    // before reading right would give wrong sound.
    outputIsOtherInput
};

struct PointerCase
{
    const char* what;
    Layout layout;
};
void PrintTo (const PointerCase& c, std::ostream* os) { *os << c.what; }

class HostPointers : public ::testing::TestWithParam<PointerCase>
{
};

TEST_P (HostPointers, LongerBlocksThanAnnouncedGiveWhatSeparateBuffersGive)
{
    auto plugin = openPlugin();
    auto clean = openPlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (clean, nullptr);

    // One round is 28588 samples, and three rounds make about 1.9 s. Later rounds also run the
    // short block straight after the 20000-sample one.
    const int lengths[] = { announced, 4 * announced, 5000, 1, announced * 2 + 3, 20000 };
    long done = 0;

    withHangGuard (GetParam().what, [&]
                   {
        for (int round = 0; round < 3; ++round)
            for (int n : lengths)
            {
                const auto in = steadyBlock (done, n);
                // The position runs on through all lengths and rounds, so the signal has no break
                // between blocks.
                done += n;
                // The clean instance gets the same block lengths through process(), so both split
                // the signal alike and exact equality can be asked for.
                const auto expected = clean->process (in);
                ASSERT_TRUE (allFinite (expected));

                // The host's own buffers: the outputs start as garbage.
                auto left = in[0], right = in[1];
                // 777 is far outside the expected sound: a sample left unwritten fails the
                // equality check, and also the limit of 10 used for null inputs.
                std::vector<float> outLeft ((size_t) n, 777.0f), outRight ((size_t) n, 777.0f);
                std::vector<float*> inputs { left.data(), right.data() }, outputs { outLeft.data(), outRight.data() };
                // The pointer arrays are sized to the channel counts the plug-in reports; entries
                // beyond the stereo pair are null.
                inputs.resize ((size_t) plugin->numEffectInputs(), nullptr);
                outputs.resize ((size_t) plugin->numEffectOutputs(), nullptr);

                switch (GetParam().layout)
                {
                    case Layout::separate:           break;
                    case Layout::inPlace:            outputs[0] = left.data(); outputs[1] = right.data(); break;
                    case Layout::nullRightOutput:    outputs[1] = nullptr; break;
                    case Layout::sharedOutput:       outputs[1] = outputs[0]; break;
                    case Layout::nullInputs:         inputs[0] = inputs[1] = nullptr; break;
                    case Layout::outputIsOtherInput: outputs[0] = right.data(); outputs[1] = left.data(); break;
                }

                plugin->processReplacing (inputs.data(), outputs.data(), n);

                for (int c = 0; c < 2; ++c)
                {
                    // Reads through the pointer handed to the plug-in, because in the in-place and
                    // crossed layouts the result lies in left and right, not in outLeft and
                    // outRight.
                    const auto* out = outputs[(size_t) c];
                    // A null output has nothing to check. A shared buffer can hold only one
                    // channel, and the test expects the right one, so the left pass is skipped.
                    if (out == nullptr || (GetParam().layout == Layout::sharedOutput && c == 0))
                        continue;

                    // The clean instance did get the signal, so its output is no reference here;
                    // only finite, moderate values are required.
                    if (GetParam().layout == Layout::nullInputs)
                    {
                        // Silence in: only the ring of what came before, and never garbage.
                        for (int i = 0; i < n; ++i)
                            ASSERT_TRUE (std::isfinite (out[i]) && std::abs (out[i]) < 10.0f);
                        continue;
                    }

                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ (out[i], expected[(size_t) c][(size_t) i])
                            << "channel " << c << ", sample " << i << " of a block of " << n << ", round " << round;
                }
            } });
}

// Separate buffers serve as the control: if that case fails too, the cause is not the pointer
// layout.
INSTANTIATE_TEST_SUITE_P (Layouts, HostPointers, ::testing::Values (PointerCase { "separate buffers", Layout::separate }, PointerCase { "in place", Layout::inPlace }, PointerCase { "null right output", Layout::nullRightOutput }, PointerCase { "one buffer for both outputs", Layout::sharedOutput }, PointerCase { "null inputs", Layout::nullInputs }, PointerCase { "each output the other channel's input", Layout::outputIsOtherInput }));
} // namespace

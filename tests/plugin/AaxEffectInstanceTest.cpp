// The AAX instance adapter over a recording processor: layouts, channel routing, the callback lock,
// preparation from within the process call, the host's bypass, suspension and the chunk.
#include "AaxProbeProcessor.h"

#include "platform/aax/AaxEffectInstance.h"
#include "support/AaxFakeInstanceHost.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
class ProbeInstanceFactory : public AAX_IInstanceFactory
{
public:
    // The caller owns the adapter it gets back, and each call wraps a new probe made by
    // AaxProbeProcessor::create.
    AAX_IEffectInstance* CreateInstance() override { return new AaxEffectInstance (AaxProbeProcessor::create); }
};

// Sample i of channel c is 0.001 × i − 0.5 × c. Over 64 samples channel 0 runs from 0 to 0.063 and
// channel 1 from −0.5 to −0.437, so swapped channels cannot pass for each other.
AaxFakeInstanceHost::Channels ramps (int numChannels, int numSamples)
{
    AaxFakeInstanceHost::Channels channels (size_t (numChannels), std::vector<float> (size_t (numSamples), 0.0f));
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            channels[size_t (c)][size_t (i)] = 0.001f * float (i) - 0.5f * float (c);
    return channels;
}

class AaxInstanceOverProbe : public ::testing::Test
{
protected:
    // Declared before the host, whose initialiser takes it: members are built in this order and
    // destroyed in the reverse one.
    ProbeInstanceFactory factory;
    AaxFakeInstanceHost host { factory };

    // Both casts are to references, so an instance or processor of another type throws
    // std::bad_cast instead of giving a null to check.
    AaxProbeProcessor& probe()
    {
        return dynamic_cast<AaxProbeProcessor&> (dynamic_cast<AaxEffectInstance&> (host.instance()).getProcessor());
    }
};
}

struct LayoutCase
{
    AAX_EStemFormat input, output;
    bool accepted;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LayoutCase. A failing mono to stereo case then reads "1 in, 2 out" instead of raw bytes.
void PrintTo (const LayoutCase& layout, std::ostream* stream)
{
    *stream << aaxChannelCount (layout.input) << " in, " << aaxChannelCount (layout.output) << " out";
}

// The suffix has to be unique within a suite and free of spaces and punctuation. Mono to stereo
// gives "in1out2"; two rows with equal channel counts would clash.
std::string layoutName (const ::testing::TestParamInfo<LayoutCase>& info)
{
    return "in" + std::to_string (aaxChannelCount (info.param.input))
           + "out" + std::to_string (aaxChannelCount (info.param.output));
}

// The base fixture is already a ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class AaxInstanceLayouts : public AaxInstanceOverProbe, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P (AaxInstanceLayouts, InitialiseAcceptsOnlyTheProcessorsLayouts)
{
    const auto [input, output, accepted] = GetParam();
    const auto result = host.initialise (input, output, 48000.0, 256);

    // A refused layout must leave the instance as if never initialised: no parameters published
    // and no prepareToPlay call.
    if (! accepted)
    {
        EXPECT_EQ (result, AAX_ERROR_UNSUPPORTED_LAYOUT);
        EXPECT_EQ (host.instance().GetNumberOfParameters(), 0);
        EXPECT_TRUE (probe().preparations.empty());
        return;
    }

    ASSERT_EQ (result, AAX_SUCCESS);
    // The probe is constructed as stereo in and out, so for the mono rows these counts hold only
    // if the layout was really applied to it.
    EXPECT_EQ (probe().getTotalNumInputChannels(), aaxChannelCount (input));
    EXPECT_EQ (probe().getTotalNumOutputChannels(), aaxChannelCount (output));
    ASSERT_EQ (probe().preparations.size(), 1u);
    EXPECT_EQ (probe().preparations[0].sampleRate, 48000.0);
    EXPECT_EQ (probe().preparations[0].blockSize, 256);
}

// The refused rows are pairs that AaxProbeProcessor::isBusesLayoutSupported turns down: 2 in and 1
// out, four and four, and no input at all with two outputs.
INSTANTIATE_TEST_SUITE_P (Table, AaxInstanceLayouts, ::testing::Values (LayoutCase { AAX_EStemFormat::mono, AAX_EStemFormat::mono, true }, LayoutCase { AAX_EStemFormat::mono, AAX_EStemFormat::stereo, true }, LayoutCase { AAX_EStemFormat::stereo, AAX_EStemFormat::stereo, true }, LayoutCase { AAX_EStemFormat::stereo, AAX_EStemFormat::mono, false }, LayoutCase { AAX_EStemFormat::quad, AAX_EStemFormat::quad, false }, LayoutCase { AAX_EStemFormat::none, AAX_EStemFormat::stereo, false }), layoutName);

class AaxInstanceRouting : public AaxInstanceOverProbe, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P (AaxInstanceRouting, OutputsHoldTheInputsThenTheProcessorRunsInPlaceUnderTheCallbackLock)
{
    const auto [input, output, accepted] = GetParam();
    ASSERT_EQ (host.initialise (input, output, 44100.0, 64), AAX_SUCCESS);

    const auto in = ramps (host.numInputChannels(), 64);
    const auto out = host.process (in);

    ASSERT_EQ (probe().blocks.size(), 1u);
    // The processor works in place on one buffer, which needs room for the larger side: mono to
    // stereo gives a block of two channels.
    EXPECT_EQ (probe().blocks[0].numChannels, std::max (host.numInputChannels(), host.numOutputChannels()));
    EXPECT_EQ (probe().blocks[0].numSamples, 64);
    EXPECT_TRUE (probe().blocks[0].callbackLockHeld);

    for (int c = 0; c < host.numOutputChannels(); ++c)
        for (size_t i = 0; i < 64; ++i)
        {
            // An output without an input of its own starts silent; the probe adds the channel index.
            const auto source = c < host.numInputChannels() ? in[size_t (c)][i] : 0.0f;
            // For mono to stereo, sample 10 of channel 0 goes in as 0.01 and comes out as 0.02,
            // while channel 1 has no source and comes out as 2 × 0 + 1 = 1. Exact comparison works
            // because the probe does the same float arithmetic.
            ASSERT_EQ (out[size_t (c)][i], 2.0f * source + float (c)) << "channel " << c << " sample " << i;
        }
}

INSTANTIATE_TEST_SUITE_P (Accepted, AaxInstanceRouting, ::testing::Values (LayoutCase { AAX_EStemFormat::mono, AAX_EStemFormat::mono, true }, LayoutCase { AAX_EStemFormat::mono, AAX_EStemFormat::stereo, true }, LayoutCase { AAX_EStemFormat::stereo, AAX_EStemFormat::stereo, true }), layoutName);

TEST_F (AaxInstanceOverProbe, BeforeInitialiseThereAreNoParametersAndBlocksAreLeftAlone)
{
    EXPECT_EQ (host.instance().GetNumberOfParameters(), 0);
    EXPECT_EQ (host.instance().SetParameterValue (AaxEffectInstance::masterBypassId, 1.0), AAX_ERROR_UNKNOWN_PARAMETER);

    // Inputs and outputs point at the same arrays, so untouched memory still holds 0.25; had the
    // probe run, channel 0 would hold 0.5.
    std::vector<float> left (32, 0.25f), right (32, -0.25f);
    float* outputs[] = { left.data(), right.data() };
    const float* inputs[] = { left.data(), right.data() };
    host.instance().Process (inputs, outputs, 32);

    EXPECT_TRUE (probe().blocks.empty());
    EXPECT_EQ (left, std::vector<float> (32, 0.25f));
}

TEST_F (AaxInstanceOverProbe, OnlyABlockLongerThanAnyBeforePreparesAgainFromWithinTheProcessCall)
{
    ASSERT_EQ (host.initialise (AAX_EStemFormat::stereo, AAX_EStemFormat::stereo, 48000.0, 256), AAX_SUCCESS);

    struct Step
    {
        int blockLength;
        int preparedBlockSize;
    }; // 0: no new preparation
    // The longest length so far starts at the 256 given to initialise. 512 raises it, so 300 and a
    // second 512 change nothing; 513 exceeds it by one sample and prepares again, and 1 does not.
    const Step steps[] = { { 256, 0 }, { 100, 0 }, { 512, 512 }, { 300, 0 }, { 512, 0 }, { 513, 513 }, { 1, 0 } };

    for (const auto& step : steps)
    {
        const auto preparationsBefore = probe().preparations.size();
        host.process (ramps (2, step.blockLength));

        // The reported block size follows every block, also the shorter ones that cause no new
        // preparation.
        EXPECT_EQ (probe().getBlockSize(), step.blockLength) << "block of " << step.blockLength;
        EXPECT_EQ (probe().blocks.back().numSamples, step.blockLength);

        if (step.preparedBlockSize == 0)
        {
            // There is no new record to look at in this step; back() would return the preparation
            // of an earlier one.
            EXPECT_EQ (probe().preparations.size(), preparationsBefore) << "block of " << step.blockLength;
            continue;
        }

        ASSERT_EQ (probe().preparations.size(), preparationsBefore + 1) << "block of " << step.blockLength;
        const auto& preparation = probe().preparations.back();
        EXPECT_EQ (preparation.blockSize, step.preparedBlockSize);
        EXPECT_EQ (preparation.sampleRate, 48000.0);
        EXPECT_TRUE (preparation.callbackLockHeld);
    }
}

TEST_F (AaxInstanceOverProbe, TheHostsBypassRunsTheFrameworksBypassedProcessingInstead)
{
    ASSERT_EQ (host.initialise (AAX_EStemFormat::mono, AAX_EStemFormat::stereo, 44100.0, 64), AAX_SUCCESS);
    ASSERT_EQ (host.setParameter (AaxEffectInstance::masterBypassId, 1.0), AAX_SUCCESS);

    const auto in = ramps (1, 64);
    auto out = host.process (in);

    // The probe's own processBlock must not run. The base class's bypassed processing passes
    // channel 0 through and clears channel 1, which has no input.
    EXPECT_TRUE (probe().blocks.empty());
    EXPECT_EQ (out[0], in[0]);
    EXPECT_EQ (out[1], std::vector<float> (64, 0.0f));

    ASSERT_EQ (host.setParameter (AaxEffectInstance::masterBypassId, 0.0), AAX_SUCCESS);
    out = host.process (in);
    EXPECT_EQ (probe().blocks.size(), 1u);
    // With the bypass off again the probe marks the silent second channel: 2 × 0 + 1 = 1 in every
    // sample.
    EXPECT_EQ (out[1], std::vector<float> (64, 1.0f));
}

TEST_F (AaxInstanceOverProbe, ASuspendedProcessorGivesSilenceAndIsNotCalled)
{
    ASSERT_EQ (host.initialise (AAX_EStemFormat::stereo, AAX_EStemFormat::stereo, 44100.0, 64), AAX_SUCCESS);
    probe().suspendProcessing (true);

    const auto out = host.process (ramps (2, 64));

    EXPECT_TRUE (probe().blocks.empty());
    // The ramps going in are not silent, so neither a pass-through nor the probe's marking could
    // give these zeros.
    for (const auto& channel : out)
        EXPECT_EQ (channel, std::vector<float> (64, 0.0f));
}

TEST_F (AaxInstanceOverProbe, MasterBypassIsPublishedFirstAsTheFrameworksSwitch)
{
    ASSERT_EQ (host.initialise (AAX_EStemFormat::stereo, AAX_EStemFormat::stereo, 44100.0, 64), AAX_SUCCESS);
    const auto parameters = host.parameters();

    ASSERT_EQ (parameters.size(), 1u); // the probe has none of its own
    const auto& bypass = parameters[0];
    EXPECT_STREQ (bypass.identifier, AaxEffectInstance::masterBypassId);
    EXPECT_STREQ (bypass.longName, "Master Bypass");
    EXPECT_STREQ (bypass.shortName, "Mast");
    EXPECT_EQ (bypass.defaultValue, 0.0);
    EXPECT_EQ (bypass.numSteps, 2);
    EXPECT_EQ (bypass.type, AAX_EParameterType::discrete);

    char text[16] = {};
    EXPECT_EQ (host.instance().GetParameterText (bypass.identifier, 1.0, text, sizeof (text)), AAX_SUCCESS);
    EXPECT_STREQ (text, "On");
    EXPECT_EQ (host.instance().GetParameterText ("nothing", 1.0, text, sizeof (text)), AAX_ERROR_UNKNOWN_PARAMETER);

    AAX_ParameterInfo info;
    // One parameter is published, so index 0 is the whole valid range; 1 and −1 are the nearest
    // indices outside it.
    EXPECT_EQ (host.instance().GetParameterInfo (1, &info), AAX_ERROR_UNKNOWN_PARAMETER);
    EXPECT_EQ (host.instance().GetParameterInfo (-1, &info), AAX_ERROR_UNKNOWN_PARAMETER);
}

TEST_F (AaxInstanceOverProbe, TheStateChunkIsTheProcessorsHostState)
{
    ASSERT_EQ (host.initialise (AAX_EStemFormat::stereo, AAX_EStemFormat::stereo, 44100.0, 64), AAX_SUCCESS);
    // The explicit length keeps the zero byte in the middle: 4 + 1 + 4 = 9 bytes. Code that
    // treated the state as a C string would stop after "with".
    probe().state = std::string ("with\0zero", 9);

    const auto bytes = host.chunk();
    EXPECT_EQ (std::string (bytes.begin(), bytes.end()), probe().state);

    ASSERT_EQ (host.setChunk (bytes), AAX_SUCCESS);
    ASSERT_EQ (probe().restoredStates.size(), 1u);
    EXPECT_EQ (probe().restoredStates[0], probe().state);

    auto& instance = host.instance();
    uint32_t size = 0;
    char small[4];
    // Four bytes cannot hold the nine of the state. The call fails but still reports the size
    // needed, so a host can retry with a larger buffer.
    EXPECT_EQ (instance.GetChunk (aaxStateChunkId, small, sizeof (small), &size), AAX_ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ (size, 9u);
    EXPECT_EQ (instance.GetChunkSize (AAX_CTypeID (PluginIdentity::fourCharCode ("othr")), &size), AAX_ERROR_UNKNOWN_CHUNK);
    EXPECT_EQ (instance.SetChunk (AAX_CTypeID (PluginIdentity::fourCharCode ("othr")), bytes.data(), 9), AAX_ERROR_UNKNOWN_CHUNK);
    EXPECT_EQ (instance.SetChunk (aaxStateChunkId, nullptr, 9), AAX_ERROR_NULL_OBJECT);
    // Still the one restore from the accepted setChunk above: neither the unknown chunk ID nor the
    // null data reached the processor.
    EXPECT_EQ (probe().restoredStates.size(), 1u);
}

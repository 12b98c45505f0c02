// The product's AAX side over the real processor: every field of the description, the temporary
// processor's side effects during a scan, the ten published parameters, a longer block, the chunk.
#include "platform/aax/AaxEffectDescription.h"
#include "platform/aax/AaxEffectInstance.h"
#include "platform/aax/AaxInstanceFactory.h"
#include "plugin/NimbravoxAudioProcessor.h"
#include "support/AaxFakeInstanceHost.h"
#include "support/AaxRecordingCollection.h"
#include "support/PrivateHome.h"
#include "support/ProcessThreads.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <vector>
#include <fstream>

namespace
{
using nimbravox::test::PrivateHome;
using nimbravox::test::threadCount;
using nimbravox::test::threadCountOnceItIs;

/** Where the processor makes its preset folder when HOME is `home`. */
juce::File presetFolderIn (const PrivateHome& home)
{
    // Building the path creates nothing on disk, so the tests can use it to ask whether a
    // processor has made the folder.
    return juce::File (home.path()).getChildFile ("Documents/Brovantine/Presets/Nimbravox");
}

// Only mono and stereo occur in the configurations below; every format other than mono counts as
// 2.
int32_t stemIndex (AAX_EStemFormat format) { return format == AAX_EStemFormat::mono ? 1 : 2; }

NimbravoxAudioProcessor& processorOf (AaxFakeInstanceHost& host)
{
    return dynamic_cast<NimbravoxAudioProcessor&> (dynamic_cast<AaxEffectInstance&> (host.instance()).getProcessor());
}
}

TEST (AaxNimbravoxDescription, EveryFieldIsTheProducts)
{
    AaxRecordingCollection collection;
    ASSERT_EQ (GetEffectDescriptions (&collection), AAX_SUCCESS);

    // Fatal on purpose, since the first element is dereferenced further down.
    ASSERT_EQ (collection.addedEffects.size(), 1u);
    EXPECT_EQ (collection.addedEffects[0].first, "com.Brovantine.Nimbravox");
    EXPECT_EQ (collection.manufacturerName, "Brovantine");
    EXPECT_EQ (collection.packageNames, (std::vector<std::string> { "Nimbravox", "Nimbravox" }));
    // An empty optional never equals a number, so this also checks that a version was set at all.
    EXPECT_EQ (collection.packageVersion, 0x10000u);

    const auto& effect = *collection.addedEffects[0].second;
    EXPECT_EQ (effect.names, std::vector<std::string> { "Nimbravox" });
    EXPECT_EQ (effect.categories, std::vector<uint32_t> { uint32_t (AAX_EPlugInCategory::reverb) });
    EXPECT_EQ (effect.instanceFactories, std::vector<AAX_IInstanceFactory*> { &AaxInstanceFactory::getInstance() });

    // The components are compared by index, so this is the order in which the description has to
    // add them.
    const std::pair<AAX_EStemFormat, AAX_EStemFormat> configurations[] = {
        { AAX_EStemFormat::mono, AAX_EStemFormat::mono },
        { AAX_EStemFormat::mono, AAX_EStemFormat::stereo },
        { AAX_EStemFormat::stereo, AAX_EStemFormat::stereo }
    };
    // Has to stop the test on a mismatch, because the loop uses the component's index to read
    // configurations.
    ASSERT_EQ (effect.components.size(), std::size (configurations));

    for (size_t i = 0; i < effect.components.size(); ++i)
    {
        const auto& component = effect.components[i];
        const auto [input, output] = configurations[i];
        SCOPED_TRACE ("component " + std::to_string (i));

        EXPECT_TRUE (component.propertiesAttached);
        // Each of the eight is checked by name below, so the count rules out any additional
        // property.
        EXPECT_EQ (component.properties.size(), 8u); // no side-chain, nothing else
        EXPECT_EQ (component.property (AAX_EProperty::manufacturerId), int32_t (0x517a4d6b)); // 'QzMk'
        EXPECT_EQ (component.property (AAX_EProperty::productId), int32_t (0x4b78346e)); // 'Kx4n'
        EXPECT_EQ (component.property (AAX_EProperty::canBypass), 1);
        EXPECT_EQ (component.property (AAX_EProperty::multiMonoSupport), 1);
        EXPECT_EQ (component.property (AAX_EProperty::inputStemFormat), int32_t (input));
        EXPECT_EQ (component.property (AAX_EProperty::outputStemFormat), int32_t (output));

        // The framework's IDs: 'jcaa' (native) or 'jyaa' (AudioSuite) plus the input and output format numbers.
        const auto formats = (stemIndex (input) << 8) | stemIndex (output);
        // For mono to stereo, formats is (1 << 8) | 2 = 0x102, which gives 0x6a636263 here and
        // 0x6a796263 for AudioSuite. The three configurations give 0x101, 0x102 and 0x202, so no
        // two components share an ID.
        EXPECT_EQ (component.property (AAX_EProperty::plugInIdNative), int32_t (0x6a636161 + formats));
        EXPECT_EQ (component.property (AAX_EProperty::plugInIdAudioSuite), int32_t (0x6a796161 + formats));
    }
}

TEST (AaxNimbravoxDescription, ACollectionWithoutDescriptorsGetsTheNullObjectErrorAndNoProcessorRuns)
{
    const PrivateHome home ("aax");
    AaxRecordingCollection collection;
    collection.offersDescriptors = false;

    // The literal pins the value itself; comparing with the named constant would still pass if the
    // constant were renumbered.
    EXPECT_EQ (GetEffectDescriptions (&collection), -20004);
    EXPECT_TRUE (collection.addedEffects.empty());
    EXPECT_TRUE (collection.packageNames.empty());
    // The real processor makes this folder, so its absence shows that none was constructed.
    EXPECT_FALSE (presetFolderIn (home).exists());
}

TEST (AaxNimbravoxDescription, TheTemporaryProcessorsSideEffectsHappenDuringTheScanAndItIsGoneAfter)
{
    const PrivateHome home ("aax");
    // Without this the folder checks below would prove nothing, as the folder might have been
    // there from the start.
    ASSERT_FALSE (presetFolderIn (home).exists());
    const auto threadsBefore = threadCount();

    AaxRecordingCollection collection;
    // −1 means not sampled yet. If no AddComponent event arrived it would stay −1 and fail the
    // thread check below.
    int threadsWhileDescribing = -1;
    bool presetFolderWhileDescribing = false;
    collection.onEvent = [&] (const std::string& event)
    {
        // Only the first of the three AddComponent events is sampled. They come between the
        // construction and the deletion of the temporary processor, so its threads and folder can
        // be seen at this moment.
        if (event == "AddComponent" && threadsWhileDescribing < 0)
        {
            threadsWhileDescribing = threadCount();
            presetFolderWhileDescribing = presetFolderIn (home).isDirectory();
        }
    };

    ASSERT_EQ (GetEffectDescriptions (&collection), AAX_SUCCESS);

    EXPECT_GE (threadsWhileDescribing, threadsBefore + 4); // the four convolver workers at least
    EXPECT_TRUE (presetFolderWhileDescribing);
    EXPECT_TRUE (presetFolderIn (home).isDirectory());
    // The folder outlasts the scan, but the threads must not: the count has to come back to the
    // one taken before it.
    EXPECT_EQ (threadCountOnceItIs (threadsBefore), threadsBefore);
}

namespace
{
class AaxNimbravoxInstance : public ::testing::Test
{
protected:
    AaxFakeInstanceHost host { AaxInstanceFactory::getInstance() };

    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on
        // an initialised stereo instance prepared for 256 samples.
        ASSERT_EQ (host.initialise (AAX_EStemFormat::stereo, AAX_EStemFormat::stereo, 44100.0, 256), AAX_SUCCESS);
    }
};
}

TEST_F (AaxNimbravoxInstance, PublishesMasterBypassThenTheNineParametersInOrder)
{
    struct Expected
    {
        const char* id;
        const char* name;
        double defaultValue;
        int numSteps;
    };
    // Row 0 is the adapter's own switch. The other rows are the processor's parameters, each
    // identified by its index as decimal text, so reordering them would change the IDs a host
    // sees.
    const Expected expected[] = {
        { "MasterBypass", "Master Bypass", 0.0, 2 },
        { "0", "Bass", 0.5, 1000 },
        { "1", "Treble", 0.5, 1000 },
        { "2", "Reverb Mix", 0.5, 1000 },
        { "3", "Decay", 1.0, 1000 },
        { "4", "Noise", 0.1, 1000 },
        { "5", "Noise Envelope", 0.0, 1000 },
        { "6", "Input Volume", 0.5, 1000 },
        { "7", "Output Volume", 0.5, 1000 },
        { "8", "Bypass", 0.0, 1000 }
    };

    const auto parameters = host.parameters();
    ASSERT_EQ (parameters.size(), std::size (expected));

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto& parameter = parameters[i];
        SCOPED_TRACE (expected[i].name);
        EXPECT_STREQ (parameter.identifier, expected[i].id);
        EXPECT_STREQ (parameter.longName, expected[i].name);
        // Master Bypass is left out because the adapter shortens its name to "Mast", as the
        // probe's test checks.
        if (i > 0)
        {
            EXPECT_STREQ (parameter.shortName, expected[i].name); // the full name whatever the length asked
        }
        // Both sides are narrowed to float: a default kept as 0.1f and widened to double is not
        // equal to the double 0.1.
        EXPECT_FLOAT_EQ (float (parameter.defaultValue), float (expected[i].defaultValue));
        EXPECT_EQ (parameter.minimumValue, 0.0);
        EXPECT_EQ (parameter.maximumValue, 1.0);
        EXPECT_EQ (parameter.taper, AAX_ETaper::linear);
        // The processor's own "Bypass" has 1000 steps like its other parameters; only the
        // adapter's switch has two.
        EXPECT_EQ (parameter.numSteps, expected[i].numSteps);
        EXPECT_EQ (parameter.type, AAX_EParameterType::discrete);
        EXPECT_TRUE (parameter.automatable);
    }
}

TEST_F (AaxNimbravoxInstance, TextsAndValuesAreTheProcessorsOwn)
{
    char text[32] = {};
    // The value is passed in, so the text describes 1.0 whatever the parameter holds now, and
    // asking for it is no change.
    ASSERT_EQ (host.instance().GetParameterText ("6", 1.0, text, sizeof (text)), AAX_SUCCESS);
    EXPECT_STREQ (text, "+12.0dB");
    ASSERT_EQ (host.instance().GetParameterText ("3", 0.2, text, sizeof (text)), AAX_SUCCESS);
    EXPECT_STREQ (text, "short");

    ASSERT_EQ (host.setParameter ("3", 0.2), AAX_SUCCESS);
    // Setting Decay also selects the impulse: 0.2, shown as "short" above, selects index 0.
    EXPECT_EQ (processorOf (host).selectedImpulse, 0);
    EXPECT_FLOAT_EQ (processorOf (host).decayParam->getValue(), 0.2f);
    EXPECT_FLOAT_EQ (float (host.parameter ("3")), 0.2f);
}

TEST_F (AaxNimbravoxInstance, ALongerBlockPreparesTheProcessorAgainFromWithinTheProcessCall)
{
    auto& processor = processorOf (host);
    EXPECT_EQ (processor.dryBuffer.getNumSamples(), 256);

    // 1000 samples exceed the 256 of the fixture, so the processor's dry buffer has to grow before
    // the block is processed.
    host.process (AaxFakeInstanceHost::Channels (2, std::vector<float> (1000, 0.1f)));
    EXPECT_EQ (processor.dryBuffer.getNumSamples(), 1000);
    EXPECT_EQ (processor.getBlockSize(), 1000);

    host.process (AaxFakeInstanceHost::Channels (2, std::vector<float> (300, 0.1f)));
    // The shorter block changes only the reported block size; the dry buffer keeps the length of
    // the last preparation.
    EXPECT_EQ (processor.dryBuffer.getNumSamples(), 1000);
    EXPECT_EQ (processor.getBlockSize(), 300);
}

TEST_F (AaxNimbravoxInstance, TheChunkIsTheHostStateAndRoundTripsByteForByte)
{
    const std::pair<const char*, double> changes[] = { { "0", 0.8 }, { "3", 0.0 }, { "7", 0.3 } };
    for (const auto& [id, value] : changes)
        ASSERT_EQ (host.setParameter (id, value), AAX_SUCCESS);
    const auto chunk = host.chunk();

    // The VST2 adapter stores getStateInformation as it is: a processor with the same settings gives it.
    std::unique_ptr<juce::AudioProcessor> reference (createPluginFilter());
    // The IDs double as indices into the processor's own list, which does not contain Master
    // Bypass: "3" becomes 3, Decay. The same float values go in, so the two states can match byte
    // for byte.
    for (const auto& [id, value] : changes)
        reference->getParameters()[std::atoi (id)]->setValue (float (value));
    juce::MemoryBlock referenceState;
    reference->getStateInformation (referenceState);
    EXPECT_EQ (chunk, std::vector<char> (static_cast<const char*> (referenceState.getData()),
                                         static_cast<const char*> (referenceState.getData()) + referenceState.getSize()));

    AaxFakeInstanceHost other (AaxInstanceFactory::getInstance());
    // A different layout, sample rate and block size on purpose: the state must not depend on any
    // of them.
    ASSERT_EQ (other.initialise (AAX_EStemFormat::mono, AAX_EStemFormat::stereo, 48000.0, 128), AAX_SUCCESS);
    ASSERT_EQ (other.setChunk (chunk), AAX_SUCCESS);
    EXPECT_EQ (other.chunk(), chunk);
    for (const auto& [id, value] : changes)
        EXPECT_FLOAT_EQ (float (other.parameter (id)), float (value)) << "parameter " << id;
}

// A host's value that is no number leaves the parameter as it was, and nobody listening to the
// parameter (the editor's knobs among them) is told of a change.
TEST_F (AaxNimbravoxInstance, ValuesThatAreNoNumbersAreIgnoredAndAnnouncedToNoListener)
{
    struct Recorder : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float value) override { values.push_back (value); }
        void parameterGestureChanged (int, bool) override {}
        std::vector<float> values;
    } recorder;

    auto& treble = *processorOf (host).trebleParam;
    // Set before the listener is added, so this change is not recorded. 0.25 is exact in binary,
    // which permits the exact comparisons below.
    ASSERT_EQ (host.setParameter ("1", 0.25), AAX_SUCCESS);
    treble.addListener (&recorder);

    for (const double value : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity() })
    {
        // The host is told of success even though the value is dropped.
        EXPECT_EQ (host.setParameter ("1", value), AAX_SUCCESS);
        EXPECT_EQ (treble.getValue(), 0.25f) << value;
    }

    EXPECT_TRUE (recorder.values.empty());

    // 1e38 is huge but finite, and still fits in a float, so it counts as a number: it is limited
    // to 1.0 and announced once with that limited value.
    ASSERT_EQ (host.setParameter ("1", 1e38), AAX_SUCCESS);
    EXPECT_EQ (treble.getValue(), 1.0f);
    ASSERT_EQ (recorder.values.size(), 1u);
    EXPECT_EQ (recorder.values[0], 1.0f);
    // The recorder is a local and goes before the fixture's host does, so the parameter must not
    // keep a pointer to it.
    treble.removeListener (&recorder);
}

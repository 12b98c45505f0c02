// The built Nimbravox.so as both kinds of host see it: nm lists the VST2 and the ACF entry points, the
// ACF ones describe the effect and make instances, and an AAX instance sounds exactly like the VST2
// plug-in and stores the same chunk.
#include "platform/aax/AcfEntryPoints.h"
#include "support/AaxFakeInstanceHost.h"
#include "support/AaxRecordingCollection.h"
#include "support/RawVst2Plugin.h"

#include "support/SeededNoise.h"
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <sstream>

namespace
{
// Both plug-in formats are driven through one dlopen handle: AcfExports resolves the ACF functions
// from it and RawVst2Plugin is built on the same handle, so the two sides run one loaded copy of
// the code. The fixture calls the startup function before the test body and the shutdown function
// after it, and factory() hands out the instance factory in between. The parameterised comparison
// feeds equal settings and equal noise to both sides and demands identical samples and chunk
// bytes, with no tolerance. Only the nm test works without loading the library.
const char* const acfEntryPoints[] = { "ACFStartup", "ACFShutdown", "ACFGetClassFactory", "ACFGetSDKVersion",
                                       "ACFCanUnloadNow", "ACFRegisterComponent", "ACFRegisterPlugin" };

std::set<std::string> definedDynamicSymbols (const std::string& libraryFile)
{
    std::set<std::string> symbols;
    // -D reads the dynamic symbol table, the one dlsym searches. --defined-only drops imported
    // symbols, which have no address and would shift the three fields read below.
    const auto command = "nm -D --defined-only '" + libraryFile + "'";
    auto* pipe = ::popen (command.c_str(), "r");
    if (pipe == nullptr)
        return symbols;

    char line[1024];
    while (std::fgets (line, sizeof (line), pipe) != nullptr)
    {
        // A line such as "0000000000001234 T main" fills address, type and name. Only T, a global
        // symbol in the text section, is kept, so an entry point exported as data or as a weak
        // symbol counts as absent.
        std::istringstream fields (line);
        std::string address, type, name;
        if (fields >> address >> type >> name && type == "T")
            symbols.insert (name);
    }

    ::pclose (pipe);
    return symbols;
}

/** The ACF entry points of the library, resolved from a handle that the VST2 side shares. */
struct AcfExports
{
    explicit AcfExports (void* library)
        : startup (resolve<ACFStartupProc> (library, "ACFStartup")),
          shutdown (resolve<ACFShutdownProc> (library, "ACFShutdown")),
          registerPlugin (resolve<ACFRegisterPluginProc> (library, "ACFRegisterPlugin")),
          registerComponent (resolve<ACFRegisterComponentProc> (library, "ACFRegisterComponent")),
          getClassFactory (resolve<ACFGetClassFactoryProc> (library, "ACFGetClassFactory")),
          canUnloadNow (resolve<ACFCanUnloadNowProc> (library, "ACFCanUnloadNow")),
          getSdkVersion (resolve<ACFGetSDKVersionProc> (library, "ACFGetSDKVersion"))
    {
    }

    template <typename Proc>
    static Proc resolve (void* library, const char* name)
    {
        // Name and Proc are paired by hand in the constructor and the cast checks nothing, so the
        // type must match the exported function's signature. An unknown name gives a null pointer,
        // which complete() detects.
        return reinterpret_cast<Proc> (::dlsym (library, name));
    }

    bool complete() const
    {
        return startup && shutdown && registerPlugin && registerComponent && getClassFactory && canUnloadNow
               && getSdkVersion;
    }

    ACFStartupProc startup;
    ACFShutdownProc shutdown;
    ACFRegisterPluginProc registerPlugin;
    ACFRegisterComponentProc registerComponent;
    ACFGetClassFactoryProc getClassFactory;
    ACFCanUnloadNowProc canUnloadNow;
    ACFGetSDKVersionProc getSdkVersion;
};

class NimbravoxLibraryAsAax : public ::testing::Test
{
protected:
    void SetUp() override
    {
        library = ::dlopen (NIMBRAVOX_VST2_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (library, nullptr) << ::dlerror();
        acf = std::make_unique<AcfExports> (library);
        ASSERT_TRUE (acf->complete());
        ASSERT_EQ (acf->startup(), AAX_SUCCESS);
    }

    void TearDown() override
    {
        // After a fatal failure in SetUp googletest skips the test body but still calls TearDown,
        // so acf is null here if dlopen failed.
        if (acf != nullptr)
        {
            EXPECT_EQ (acf->shutdown(), AAX_SUCCESS);
        }
        // Left loaded: JUCE's globals in the library outlive the test's last call into it.
    }

    // ASSERT macros contain a plain return and can't be used in a function with a result, hence
    // the exception: googletest turns it into a failure of the running test before a null pointer
    // is dereferenced.
    AAX_IInstanceFactory& factory()
    {
        AAX_IInstanceFactory* result = nullptr;
        EXPECT_EQ (acf->getClassFactory ("com.Brovantine.Nimbravox", &result), AAX_SUCCESS);
        if (result == nullptr)
            throw std::runtime_error ("no class factory");
        return *result;
    }

    void* library = nullptr;
    std::unique_ptr<AcfExports> acf;
};

// Settings away from the defaults, so that every stage of the chain is heard: index = parameter index.
const float settings[] = { 0.7f, 0.3f, 0.6f, 0.0f, 0.4f, 1.0f, 0.6f, 0.45f, 0.0f };
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;
constexpr int numBlocks = 12;
}

TEST (NimbravoxLibraryExports, NmListsTheVst2AndTheAcfEntryPoints)
{
    const auto symbols = definedDynamicSymbols (NIMBRAVOX_VST2_PLUGIN);
    ASSERT_FALSE (symbols.empty()) << "nm gave nothing for " << NIMBRAVOX_VST2_PLUGIN;

    for (const auto* name : { "VSTPluginMain", "main" })
        EXPECT_EQ (symbols.count (name), 1u) << name;

    for (const auto* name : acfEntryPoints)
        EXPECT_EQ (symbols.count (name), 1u) << name;
}

TEST_F (NimbravoxLibraryAsAax, TheExportsDescribeTheEffectAndMakeInstances)
{
    AaxRecordingCollection collection;
    ASSERT_EQ (acf->registerPlugin (&collection), AAX_SUCCESS);
    ASSERT_EQ (collection.addedEffects.size(), 1u);
    EXPECT_EQ (collection.addedEffects[0].first, "com.Brovantine.Nimbravox");
    EXPECT_EQ (collection.addedEffects[0].second->components.size(), 3u);
    EXPECT_EQ (collection.manufacturerName, "Brovantine");

    AaxRecordingCollection refusing;
    refusing.offersDescriptors = false;
    EXPECT_EQ (acf->registerPlugin (&refusing), AAX_ERROR_NULL_OBJECT);
    EXPECT_TRUE (refusing.addedEffects.empty());

    ASSERT_EQ (collection.addedEffects[0].second->instanceFactories.size(), 1u);
    auto& describedFactory = *collection.addedEffects[0].second->instanceFactories[0];
    // Compares addresses: the factory in the description and the one looked up by effect ID must
    // be one object, not two equal ones.
    EXPECT_EQ (&describedFactory, &factory());

    {
        // The braces bound the host's life: canUnloadNow must answer busy while its instance
        // exists and success once the host has been destroyed at the closing brace.
        AaxFakeInstanceHost host (describedFactory);
        EXPECT_EQ (host.initialise (AAX_EStemFormat::stereo, AAX_EStemFormat::stereo, sampleRate, blockSize),
                   AAX_SUCCESS);
        EXPECT_EQ (host.parameters().size(), 10u);
        EXPECT_EQ (acf->canUnloadNow(), AAX_RESULT_BUSY);
    }
    EXPECT_EQ (acf->canUnloadNow(), AAX_SUCCESS);

    AAX_IInstanceFactory* none = nullptr;
    EXPECT_EQ (acf->getClassFactory ("com.Brovantine.Other", &none), AAX_ERROR_UNKNOWN_EFFECT);
    void* component = nullptr;
    EXPECT_EQ (acf->registerComponent (0, &component), AAX_ERROR_NO_SUCH_COMPONENT);
    uint64_t version = 0;
    EXPECT_EQ (acf->getSdkVersion (&version), AAX_SUCCESS);
    EXPECT_EQ (version, aaxLayerInterfaceVersion);
}

struct PathCase
{
    AAX_EStemFormat input, output;
};

// googletest finds this by argument-dependent lookup, so it must stay in PathCase's namespace;
// without it a failure would show the parameter as raw bytes.
void PrintTo (const PathCase& layout, std::ostream* stream)
{
    *stream << aaxChannelCount (layout.input) << " in, " << aaxChannelCount (layout.output) << " out";
}

class AaxInstanceAgainstVst2 : public NimbravoxLibraryAsAax, public ::testing::WithParamInterface<PathCase>
{
};

TEST_P (AaxInstanceAgainstVst2, SameInputAndSettingsGiveTheSameSamples)
{
    const auto [inputFormat, outputFormat] = GetParam();
    const auto numInputs = aaxChannelCount (inputFormat), numOutputs = aaxChannelCount (outputFormat);

    RawVst2Plugin vst2 (library);
    ASSERT_TRUE (vst2.open (numInputs, numOutputs, sampleRate, blockSize));

    AaxFakeInstanceHost aax (factory());
    ASSERT_EQ (aax.initialise (inputFormat, outputFormat, sampleRate, blockSize), AAX_SUCCESS);

    for (int index = 0; index < 9; ++index)
    {
        vst2.setParameter (index, settings[index]);
        ASSERT_EQ (aax.setParameter (std::to_string (index), settings[index]), AAX_SUCCESS);
    }

    // Counts samples that differ from their own input channel. The limit at the end is 12 * 512 /
    // 2 = 3072: half of the compared samples with one input channel, a quarter with two.
    int samplesChangedByTheChain = 0;

    for (int block = 0; block < numBlocks; ++block)
    {
        AaxFakeInstanceHost::Channels input;
        // 100 * block + channel gives each channel of each block its own seed, for example 201 for
        // block 2, channel 1, so that a repeated block or swapped channels don't pass unnoticed.
        for (int channel = 0; channel < numInputs; ++channel)
            input.push_back (seededNoise (blockSize, unsigned (100 * block + channel), 0.5f));

        const auto expected = vst2.process (input);
        const auto actual = aax.process (input);

        ASSERT_EQ (actual.size(), size_t (numOutputs));
        ASSERT_EQ (expected.size(), size_t (numOutputs));
        for (int channel = 0; channel < numOutputs; ++channel)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = actual[size_t (channel)][size_t (i)];
                ASSERT_EQ (sample, expected[size_t (channel)][size_t (i)])
                    << "block " << block << ", channel " << channel << ", sample " << i;
                // NaN already fails the comparison above, as it is unequal to itself; this catches
                // infinities that are equal on both sides.
                ASSERT_TRUE (std::isfinite (sample));

                // With one input and two outputs, channel 1 has no input to compare with, and the
                // test on numInputs keeps the index in range.
                if (channel < numInputs && sample != input[size_t (channel)][size_t (i)])
                    ++samplesChangedByTheChain;
            }
    }

    // Equal outputs prove nothing if both paths only passed the input through.
    EXPECT_GT (samplesChangedByTheChain, numBlocks * blockSize / 2);

    EXPECT_EQ (aax.chunk(), vst2.chunk());
}

INSTANTIATE_TEST_SUITE_P (Layouts, AaxInstanceAgainstVst2, ::testing::Values (PathCase { AAX_EStemFormat::mono, AAX_EStemFormat::mono }, PathCase { AAX_EStemFormat::mono, AAX_EStemFormat::stereo }, PathCase { AAX_EStemFormat::stereo, AAX_EStemFormat::stereo }),
                          [] (const auto& layout)
                          {
                              // Gives names such as "in1out2"; googletest wants them unique and
                              // made of letters, digits and underscores.
                              return "in" + std::to_string (aaxChannelCount (layout.param.input))
                                     + "out" + std::to_string (aaxChannelCount (layout.param.output));
                          });

TEST_F (NimbravoxLibraryAsAax, TheChunkRoundTripsWithTheVst2ChunksBytes)
{
    RawVst2Plugin vst2 (library);
    ASSERT_TRUE (vst2.open (2, 2, sampleRate, blockSize));
    for (int index = 0; index < 9; ++index)
        vst2.setParameter (index, settings[index]);
    const auto vst2Chunk = vst2.chunk();
    ASSERT_FALSE (vst2Chunk.empty());

    AaxFakeInstanceHost aax (factory());
    ASSERT_EQ (aax.initialise (AAX_EStemFormat::stereo, AAX_EStemFormat::stereo, sampleRate, blockSize), AAX_SUCCESS);
    // A fresh instance must start with a different chunk, or the equality after setChunk would
    // prove nothing.
    EXPECT_NE (aax.chunk(), vst2Chunk);

    ASSERT_EQ (aax.setChunk (vst2Chunk), AAX_SUCCESS);
    EXPECT_EQ (aax.chunk(), vst2Chunk);
    for (int index = 0; index < 9; ++index)
        EXPECT_FLOAT_EQ (float (aax.parameter (std::to_string (index))), settings[index]) << "parameter " << index;

    // A third instance closes the circle: bytes made by VST2 went through AAX and must come back
    // unchanged from a VST2 instance.
    RawVst2Plugin restored (library);
    ASSERT_TRUE (restored.open (2, 2, sampleRate, blockSize));
    restored.setChunk (aax.chunk());
    EXPECT_EQ (restored.chunk(), vst2Chunk);
}

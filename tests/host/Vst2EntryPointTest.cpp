// The built plug-in through its raw VST2 entry point, with the opcode numbers written out: JUCE's
// hosting shares our interface header and would hide a wrong number there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

#include <dlfcn.h>

// Included as JUCE includes it, for the struct layouts and the checks of the shim below.
namespace Vst2
{
#include <pluginterfaces/vst2.x/aeffect.h>
#include <pluginterfaces/vst2.x/aeffectx.h>
}

namespace
{
using Vst2::AEffect;
using Vst2::VstInt32;
using Vst2::VstIntPtr;

// Real VST2 numbers, never taken from a header.
enum Opcode : int
{
    effOpen = 0,
    effClose = 1,
    effGetParamDisplay = 7,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effString2Parameter = 27,
    effGetPlugCategory = 35,
    effSetBypass = 44,
    effCanDo = 51,
    effGetTailSize = 52,
    effGetVstVersion = 58
};

constexpr int audioMasterVersion = 1;

VstIntPtr hostCallback (AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

using EntryPoint = AEffect* (*) (decltype (&hostCallback));

class RawPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Left loaded on purpose: many hosts never unload a plug-in library, and JUCE's statics in it
        // expect to live until the process ends.
        library = ::dlopen (NIMBRAVOX_VST2_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (library, nullptr) << ::dlerror();

        const auto entry = reinterpret_cast<EntryPoint> (::dlsym (library, "VSTPluginMain"));
        ASSERT_NE (entry, nullptr);
        EXPECT_NE (::dlsym (library, "main"), nullptr) << "the old entry name too";

        effect = entry (&hostCallback);
        ASSERT_NE (effect, nullptr);
        dispatch (effOpen);
    }

    void TearDown() override
    {
        if (effect != nullptr)
            dispatch (effClose);
    }

    VstIntPtr dispatch (int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher (effect, opcode, index, value, ptr, opt);
    }

    void* library = nullptr;
    AEffect* effect = nullptr;
};

TEST_F (RawPlugin, DescribesItselfInTheEffectRecord)
{
    EXPECT_EQ (effect->magic, 0x56737450); // 'VstP'
    EXPECT_EQ (effect->uniqueID, 0x4b78346e); // 'Kx4n'
    EXPECT_EQ (effect->version, 100);
    EXPECT_EQ (effect->numInputs, 2);
    EXPECT_EQ (effect->numOutputs, 2);
    EXPECT_EQ (effect->numParams, 9);
    EXPECT_EQ (effect->numPrograms, 1);
    EXPECT_EQ (effect->initialDelay, 0);

    constexpr int hasEditor = 1 << 0, canReplacing = 1 << 4, programChunks = 1 << 5, isSynth = 1 << 8,
                  canDoubleReplacing = 1 << 12;
    EXPECT_NE (effect->flags & hasEditor, 0);
    EXPECT_NE (effect->flags & canReplacing, 0);
    EXPECT_NE (effect->flags & programChunks, 0);
    EXPECT_EQ (effect->flags & isSynth, 0);
    EXPECT_EQ (effect->flags & canDoubleReplacing, 0);
}

TEST_F (RawPlugin, OpcodesFstOnlyGuessesReachTheAdapter)
{
    EXPECT_EQ (dispatch (effGetVstVersion), 2400);
    EXPECT_EQ (dispatch (effGetPlugCategory), 1) << "kPlugCategEffect";
    EXPECT_EQ (dispatch (effSetBypass, 0, 1), 1) << "bypass is answered only when opcode 44 arrives";
    EXPECT_EQ (dispatch (effSetBypass, 0, 0), 1);
    EXPECT_EQ (dispatch (effGetTailSize), 0);

    char bypass[] = "bypass";
    EXPECT_EQ (dispatch (effCanDo, 0, 0, bypass), 1);
}

TEST_F (RawPlugin, HostBypassSwitchesToTheBypassedProcessing)
{
    constexpr int numSamples = 64;
    dispatch (effSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch (effSetBlockSize, 0, numSamples);
    dispatch (effMainsChanged, 0, 1);
    ASSERT_EQ (dispatch (effSetBypass, 0, 1), 1);

    std::vector<float> left (numSamples), right (numSamples), outLeft (numSamples, 9.0f), outRight (numSamples, 9.0f);

    for (int i = 0; i < numSamples; ++i)
    {
        left[(size_t) i] = 0.5f * std::sin (0.1f * (float) i);
        right[(size_t) i] = -0.25f + 0.01f * (float) i;
    }

    float* inputs[] = { left.data(), right.data() };
    float* outputs[] = { outLeft.data(), outRight.data() };

    for (int block = 0; block < 3; ++block)
    {
        effect->processReplacing (effect, inputs, outputs, numSamples);
        EXPECT_EQ (outLeft, left) << "block " << block;
        EXPECT_EQ (outRight, right) << "block " << block;
    }

    // The chain never ran while bypassed, so the first block it handles is its silent start-up block.
    ASSERT_EQ (dispatch (effSetBypass, 0, 0), 1);
    effect->processReplacing (effect, inputs, outputs, numSamples);
    EXPECT_EQ (outLeft, std::vector<float> (numSamples, 0.0f));
    EXPECT_EQ (outRight, std::vector<float> (numSamples, 0.0f));

    dispatch (effMainsChanged, 0, 0);
}

TEST_F (RawPlugin, TypedValuesAreReadFromTheParametersOwnTexts)
{
    struct Case
    {
        int index;
        const char* text;
        float value;
    };
    const Case cases[] = { { 0, "+5.0", 0.75f }, { 2, "25%", 0.25f }, { 3, "short", 0.0f }, { 6, "-inf dB", 0.0f }, { 7, "0.0dB", 0.5f }, { 8, "on", 1.0f } };

    for (const auto& [index, text, value] : cases)
    {
        char typed[64];
        std::snprintf (typed, sizeof (typed), "%s", text);
        EXPECT_EQ (dispatch (effString2Parameter, index, 0, typed), 1) << text;
        EXPECT_NEAR (effect->getParameter (effect, index), value, 1.0e-6f) << text;
    }

    char display[64] = {};
    dispatch (effGetParamDisplay, 0, 0, display);
    EXPECT_STREQ (display, "+5.0");

    effect->setParameter (effect, 1, 0.3f);
    char nonsense[] = "loud";
    dispatch (effString2Parameter, 1, 0, nonsense);
    EXPECT_FLOAT_EQ (effect->getParameter (effect, 1), 0.3f) << "an unreadable text changes nothing";
}

//==============================================================================
// The interface header as the tests, the test host and JUCE's hosting see it must be the project's
// shim: a plain FST copy in a system folder would win otherwise, and silently.
TEST (Vst2Shim, GivesTheRealOpcodeNumbersPinPropertiesAndRoomForEightSpeakers)
{
    EXPECT_EQ ((int) Vst2::effSetBypass, 44);
    EXPECT_EQ ((int) Vst2::effGetTailSize, 52);
    EXPECT_EQ ((int) Vst2::effKeysRequired, 57);
    EXPECT_EQ ((int) Vst2::effGetNumMidiInputChannels, 78);
    EXPECT_EQ ((int) Vst2::effGetNumMidiOutputChannels, 79);
    EXPECT_EQ ((int) Vst2::audioMasterIOChanged, 13);
    EXPECT_EQ ((int) Vst2::audioMasterVendorSpecific, 35);
    EXPECT_EQ ((int) Vst2::audioMasterUpdateDisplay, 42);

    EXPECT_EQ (sizeof (Vst2::VstPinProperties), 128u) << "the real struct, reserved tail included";
    EXPECT_EQ (Vst2::kVstPinIsActive, 1);
    EXPECT_EQ (Vst2::kVstPinIsStereo, 2);
    EXPECT_EQ (Vst2::kVstPinUseSpeaker, 4);

    EXPECT_GE (sizeof (Vst2::VstSpeakerArrangement),
               offsetof (Vst2::VstSpeakerArrangement, speakers) + 8 * sizeof (Vst2::VstSpeakerProperties));
}
} // namespace

#pragma once

#include "dsp/ConvolverPair.h"
#include "dsp/LevelFollower.h"
#include "dsp/Lfo.h"
#include "dsp/MultiModeFilter.h"
#include "plugin/FloatParameter.h"
#include "plugin/ProductNames.h"
#include "plugin/SharedRamp.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <PitShift.h>

#include <atomic>
#include <memory>
#include <optional>

namespace BrovantineVornic
{
class Convolver;
}

/** The plug-in's audio processor: the nine parameters, the four convolvers, the tone filters, the
    followers, the drift and the embedded audio, driven by the host adapters.

    Threads, and who touches what:
    - Construction and destruction: the thread the adapter uses; the convolvers' four worker threads
      live exactly as long as the processor.
    - prepareToPlay: a host thread while no block runs; it suspends processing around its set-up.
    - processBlock: the audio thread, under the base's callback lock.
    - The editor (message thread) and the parameters (any host thread) write the std::atomic members
      and the SharedRamp targets without a lock; the audio thread reads them once per use. The click
      trigger is stored with clickActive last (release) and read with clickActive first (acquire).
    - currentPresetName is read and written only under the callback lock.
    Every other member belongs to whichever of preparation and the audio thread is running, and the
    two never run at once.

    The members are open to the editor, which reads and writes them directly.
*/
class NimbravoxAudioProcessor : public juce::AudioProcessor
{
public:
    NimbravoxAudioProcessor();
    ~NimbravoxAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock; // no double precision: the base's stays

    /** Accepts (inputs, outputs) = (1, 1), (1, 2) and (2, 2) only. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** [message thread or constructor] Applies the preset file at fullPath; suspends processing meanwhile.
        False when the file could not be read as a settings document (then nothing changed). */
    bool loadPresetFile (const juce::String& fullPath);

    /** [message thread] Writes the current settings as a preset file. */
    juce::Result savePresetFile (juce::File presetFile);

    /** The channel configurations the processor accepts, as { inputs, outputs }. */
    static constexpr short channelConfigurations[][2] = { { 1, 1 }, { 1, 2 }, { 2, 2 } };

    static constexpr int numImpulseSlots = 2; // 0 short, 1 long
    static constexpr int numClickSamples = 6;
    static constexpr int numLockFlags = 8;
    static inline const juce::String defaultPresetName { "01 - Default" };

    //==============================================================================
    // The parameters, in type order; the base's parameter list owns them.
    FloatParameter* bassParam = nullptr;
    FloatParameter* trebleParam = nullptr;
    FloatParameter* reverbMixParam = nullptr;
    FloatParameter* decayParam = nullptr;
    FloatParameter* noiseParam = nullptr;
    FloatParameter* noiseEnvelopeParam = nullptr;
    FloatParameter* inputVolumeParam = nullptr;
    FloatParameter* outputVolumeParam = nullptr;
    FloatParameter* bypassParam = nullptr;

    std::atomic<bool> bypassed { false }; // "Bypass" parameter; the chain skips the effect
    juce::String currentPresetName { defaultPresetName }; // under the callback lock only
    std::atomic<bool> lockFlags[numLockFlags] {}; // randomizer locks of the editor's controls
    double currentSampleRate = 44100.0;
    std::atomic<bool> preparedForRate { false }; // the last preparation brought a sane rate
    int startupStage = 0; // audio thread: start-up mute and fade-in
    int startupRampLength = 0, startupRampDone = 0; // audio thread: the fade-in, in samples
    juce::AudioBuffer<float> stereoWorkBuffer; // two-channel copy of a mono input block
    std::atomic<bool> limiterEnabled { false };
    std::atomic<int> selectedImpulse { 1 }; // slot heard: 0 short, 1 long ("Decay")

    SharedRamp noiseLevel, inputGain, outputGain, bassLevel, trebleLevel, mixLevel;

    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> wetBuffers[numImpulseSlots];

    std::unique_ptr<BrovantineVornic::Convolver> convolversLeft[numImpulseSlots];
    std::unique_ptr<BrovantineVornic::Convolver> convolversRight[numImpulseSlots];
    BrovantineVornic::ConvolverPair channelConvolvers[2]; // left, right: each drives its channel's two slots
    bool hqBlock = true; // audio thread: hqEnabled as read for the current block
    int selectedSlot = 1; // audio thread: the slot heard in the current block
    bool wetPathResumes = false; // audio thread: the chain was bypassed since the last block

    juce::AudioBuffer<float> impulseBuffers[numImpulseSlots]; // as read: mono, 44.1 kHz
    juce::AudioBuffer<float> resampledImpulses[numImpulseSlots]; // at currentSampleRate, scaled by 0.98

    std::unique_ptr<juce::AudioFormatReader> impulseReaders[numImpulseSlots];
    std::unique_ptr<juce::AudioFormatReader> noiseReader;
    std::unique_ptr<juce::AudioFormatReader> clickReaders[numClickSamples];

    std::atomic<int> clickIndex { 0 }; // click trigger: set by the editor before clickActive
    juce::WavAudioFormat wavFormat;
    std::optional<double> loadedSampleRate; // empty: nothing loaded yet

    BrovantineVornic::MultiModeFilter bassFilter, trebleFilter;
    BrovantineVornic::LevelFollower noiseFollower, meterFollower; // the editor reads meterFollower's envelopes

    juce::AudioBuffer<float> noiseBed; // mono, 44.1 kHz
    juce::AudioBuffer<float> clickSamples[numClickSamples];

    double noisePosition = 0.0;
    std::atomic<double> clickPosition { 0.0 }; // click trigger
    double sampleIncrement = 1.0; // 44100 / sample rate
    std::atomic<double> clickSpeedOffset { 1.0 }; // click trigger
    std::atomic<double> hqEnabled { 1.0 }; // "HQ": any non-zero value means on
    std::atomic<bool> monoEnabled { false };
    int headBlockSize = 256, tailBlockSize = 512; // partition sizes for the next load
    std::atomic<bool> clickActive { false }; // click trigger, stored last and read first

    BrovantineVornic::Lfo driftLfo;
    stk::PitShift pitchShifters[2];
    float appliedShift = 0.0f; // audio thread: the shift last given to both
    ProductNames names;

    struct PartitionSizes
    {
        int head, tail;
    };

    /** The convolvers' partition sizes for a host that announces samplesPerBlock: head = the
        smallest power of two not below it, kept within 256 .. 1024; tail = 8192. */
    static PartitionSizes partitionSizesFor (int samplesPerBlock) noexcept;

private:
    /** partitionSizesFor() the announced block size (or the base's, or 128 when neither is known),
        for the next load of the impulses (at a new sample rate). */
    void updateBlockSizes (int samplesPerBlock);

    /** Reads the embedded audio and sets up the convolvers; runs inside prepareToPlay's suspension. */
    void loadImpulseResponses();

    /** The effect on the two channels of one block, in place. */
    void processChain (juce::AudioBuffer<float>& stereo);

    static_assert (std::atomic<double>::is_always_lock_free && std::atomic<int>::is_always_lock_free
                       && std::atomic<bool>::is_always_lock_free,
                   "the editor and the audio thread share these without a lock");

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NimbravoxAudioProcessor)
};

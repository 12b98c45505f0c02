#include "plugin/NimbravoxAudioProcessor.h"

#include "dsp/Convolver.h"
#include "editor/NimbravoxAudioProcessorEditor.h"
#include "plugin/PluginIdentity.h"
#include "plugin/SignalChain.h"

namespace
{
constexpr int fallbackBlockSize = 128;

// Measured with the hall (PeerPluginBench, ChainBench): below 256 the head's and first tail's
// products cost more than the direct sums of short calls save, above 1024 the direct sums cost more
// than the products save. A tail of 8192 balances the first two stages against the long tail's
// partitions at every head size in between (4096 and 16384 cost more), and gives each worker job
// 8192 samples of time.
constexpr int smallestHeadBlockSize = 256;
constexpr int largestHeadBlockSize = 1024;
constexpr int tailBlockSizeForHeads = 8192;

// What hosts can mean by a sample rate; anything else (inf, NaN, 0, 1e9) is a host's mistake, which
// must not size the resampled impulses.
constexpr double lowestSampleRate = 8000.0, highestSampleRate = 768000.0;

// The work buffers' length: longer host blocks go through the chain in pieces of this length.
constexpr int largestWorkBufferLength = 1 << 15;
} // namespace

// Stereo in and out, enabled from the start: JUCE's default leaves both buses disabled until an
// adapter enables them, and the chain reads the channel counts of the buses.
NimbravoxAudioProcessor::NimbravoxAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true).withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    for (int slot = 0; slot < numImpulseSlots; ++slot)
    {
        // Each convolver starts its own worker thread, idle until a long impulse is set up.
        convolversLeft[slot] = std::make_unique<BrovantineVornic::Convolver>();
        convolversRight[slot] = std::make_unique<BrovantineVornic::Convolver>();
    }

    channelConvolvers[0] = { *convolversLeft[0], *convolversLeft[1] };
    channelConvolvers[1] = { *convolversRight[0], *convolversRight[1] };

    bassFilter.setType (BrovantineVornic::MultiModeFilter::Type::bandShelf);
    trebleFilter.setType (BrovantineVornic::MultiModeFilter::Type::bandShelf);
    bassFilter.setCutoff (120.0f);
    trebleFilter.setCutoff (3500.0f);
    bassFilter.setQ (0.9f);
    trebleFilter.setQ (0.6f);

    struct ParameterSpec
    {
        FloatParameter* NimbravoxAudioProcessor::*member;
        const char* name;
        float defaultValue;
    };

    static constexpr ParameterSpec parameterTable[] = {
        { &NimbravoxAudioProcessor::bassParam, "Bass", 0.5f },
        { &NimbravoxAudioProcessor::trebleParam, "Treble", 0.5f },
        { &NimbravoxAudioProcessor::reverbMixParam, "Reverb Mix", 0.5f },
        { &NimbravoxAudioProcessor::decayParam, "Decay", 1.0f },
        { &NimbravoxAudioProcessor::noiseParam, "Noise", 0.1f },
        { &NimbravoxAudioProcessor::noiseEnvelopeParam, "Noise Envelope", 0.0f },
        { &NimbravoxAudioProcessor::inputVolumeParam, "Input Volume", 0.5f },
        { &NimbravoxAudioProcessor::outputVolumeParam, "Output Volume", 0.5f },
        { &NimbravoxAudioProcessor::bypassParam, "Bypass", 0.0f },
    };

    for (int type = 0; type < (int) std::size (parameterTable); ++type)
    {
        const auto& spec = parameterTable[type];
        auto parameter = std::make_unique<FloatParameter> (*this, type, spec.name, spec.defaultValue);
        this->*spec.member = parameter.get();
        addParameter (parameter.release());
    }

    for (auto& flag : lockFlags)
        flag = false;

    // The default preset, when the user has saved one. Without a preset folder there is none.
    const auto presetFolder = names.getPresetFolder();

    if (presetFolder != juce::File())
    {
        const auto defaultPresetPath = presetFolder.getFullPathName() + "/" + defaultPresetName + getPresetExtension();

        if (juce::File (defaultPresetPath).existsAsFile())
            loadPresetFile (defaultPresetPath);
    }
}

// The members go in reverse order: the convolvers stop their workers before freeing their buffers,
// and the base deletes the parameters last.
NimbravoxAudioProcessor::~NimbravoxAudioProcessor() = default;

const juce::String NimbravoxAudioProcessor::getName() const
{
    return PluginIdentity::productName;
}

void NimbravoxAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // Negative block sizes come from hosts that do not know theirs yet: no work buffers then.
    const int bufferLength = juce::jlimit (0, largestWorkBufferLength, samplesPerBlock);
    stereoWorkBuffer.setSize (2, bufferLength, false, false, true);
    stereoWorkBuffer.clear();
    dryBuffer.setSize (2, bufferLength, false, false, true);
    dryBuffer.clear();

    for (auto& wet : wetBuffers)
        wet.setSize (2, bufferLength, false, false, true);

    // Until a sane rate arrives the processor stays unprepared and passes its input through.
    const bool saneRate = sampleRate >= lowestSampleRate && sampleRate <= highestSampleRate;

    if (saneRate)
        currentSampleRate = sampleRate;

    suspendProcessing (true);
    preparedForRate = saneRate;
    updateBlockSizes (juce::jmin (samplesPerBlock, largestWorkBufferLength));

    if (saneRate && samplesPerBlock > 0)
    {
        const double rate = currentSampleRate;

        loadImpulseResponses();

        for (auto* ramp : { &noiseLevel, &inputGain, &outputGain, &bassLevel, &trebleLevel, &mixLevel })
            ramp->reset (rate);

        bassFilter.setSampleRate ((float) rate);
        trebleFilter.setSampleRate ((float) rate);

        using BrovantineVornic::LevelFollower;
        noiseFollower.attack = LevelFollower::coefficientFor (800.0, rate);
        noiseFollower.release = LevelFollower::coefficientFor (2000.0, rate);
        meterFollower.attack = LevelFollower::coefficientFor (66.0, rate);
        meterFollower.release = LevelFollower::coefficientFor (1550.0, rate);

        driftLfo.setSampleRate (rate);
        driftLfo.setFrequency (0.011321f);
        driftLfo.depth.setTarget (0.0061321f);

        for (auto& shifter : pitchShifters)
        {
            shifter.setEffectMix (0.075);
            stk::Stk::setSampleRate ((float) rate);
            shifter.clear();
        }
    }

    // A state that went non-finite before is not carried into the new preparation.
    SignalChain::clearNonFiniteStates (*this);
    suspendProcessing (false);
}

NimbravoxAudioProcessor::PartitionSizes NimbravoxAudioProcessor::partitionSizesFor (int samplesPerBlock) noexcept
{
    // The head partition follows the announced block within bounds: hosts send other lengths than
    // they announce, and the convolver takes any call at any partition size (short calls as direct
    // sums, long ones as several head blocks), so the sizes are chosen for the cost alone.
    const int n = juce::jlimit (smallestHeadBlockSize, largestHeadBlockSize, samplesPerBlock);
    int head = 1;

    while (head < n)
        head *= 2;

    static_assert (tailBlockSizeForHeads >= 2 * largestHeadBlockSize, "a tail period holds whole head blocks");
    return { head, tailBlockSizeForHeads };
}

void NimbravoxAudioProcessor::updateBlockSizes (int samplesPerBlock)
{
    int n = samplesPerBlock;

    if (n < 0)
        n = getBlockSize();

    if (n < 0)
        n = fallbackBlockSize;

    // Sizes for the next load: a new announced size at the same rate keeps the partitions that are
    // set up, so that the reverberation goes on without a gap (any size serves any call lengths).
    const auto sizes = partitionSizesFor (n);
    headBlockSize = sizes.head;
    tailBlockSize = sizes.tail;
}

// Buffers, loaded audio, convolvers and worker threads stay until the next preparation or the end.
void NimbravoxAudioProcessor::releaseResources()
{
}

bool NimbravoxAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return containsLayout (layouts, channelConfigurations);
}

double NimbravoxAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool NimbravoxAudioProcessor::acceptsMidi() const { return false; }
bool NimbravoxAudioProcessor::producesMidi() const { return false; }
bool NimbravoxAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* NimbravoxAudioProcessor::createEditor()
{
    return new NimbravoxAudioProcessorEditor (*this);
}

int NimbravoxAudioProcessor::getNumPrograms() { return 1; }
int NimbravoxAudioProcessor::getCurrentProgram() { return 0; }
void NimbravoxAudioProcessor::setCurrentProgram (int) {}
const juce::String NimbravoxAudioProcessor::getProgramName (int) { return {}; }
void NimbravoxAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new NimbravoxAudioProcessor();
}

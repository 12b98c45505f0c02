#include "plugin/NimbravoxAudioProcessor.h"

#include "NimbravoxAudioData.h"
#include "dsp/Convolver.h"

namespace
{
constexpr double embeddedSampleRate = 44100.0;
constexpr float impulseGain = 0.98f;

struct EmbeddedFile
{
    const char* data;
    int size;
};

const EmbeddedFile impulseFiles[] {
    { NimbravoxAudioData::ImpulseShort_wav, NimbravoxAudioData::ImpulseShort_wavSize },
    { NimbravoxAudioData::ImpulseLong_wav, NimbravoxAudioData::ImpulseLong_wavSize },
};

const EmbeddedFile noiseFile { NimbravoxAudioData::NoiseBed_wav, NimbravoxAudioData::NoiseBed_wavSize };

const EmbeddedFile clickFiles[] {
    { NimbravoxAudioData::Click0_wav, NimbravoxAudioData::Click0_wavSize },
    { NimbravoxAudioData::Click1_wav, NimbravoxAudioData::Click1_wavSize },
    { NimbravoxAudioData::Click2_wav, NimbravoxAudioData::Click2_wavSize },
    { NimbravoxAudioData::Click3_wav, NimbravoxAudioData::Click3_wavSize },
    { NimbravoxAudioData::Click4_wav, NimbravoxAudioData::Click4_wavSize },
    { NimbravoxAudioData::Click5_wav, NimbravoxAudioData::Click5_wavSize },
};

static_assert (std::size (impulseFiles) == NimbravoxAudioProcessor::numImpulseSlots);
static_assert (std::size (clickFiles) == NimbravoxAudioProcessor::numClickSamples);

/** A reader straight over the embedded bytes (no copy); it owns its stream. Null when the bytes
    are not a WAV file the format can read. */
std::unique_ptr<juce::AudioFormatReader> makeReader (juce::WavAudioFormat& format, const EmbeddedFile& file)
{
    return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (
        new juce::MemoryInputStream (file.data, (size_t) file.size, false), true));
}

/** Reads every frame of a mono file into channel 0; without a readable file the buffer is left
    empty, which the chain treats as "nothing loaded". */
void readAllFrames (juce::AudioFormatReader* reader, juce::AudioBuffer<float>& destination)
{
    const auto frames = reader != nullptr ? (int) juce::jlimit<juce::int64> (0, std::numeric_limits<int>::max(),
                                                                             reader->lengthInSamples)
                                          : 0;
    destination.setSize (1, frames);
    destination.clear();

    if (frames > 0)
        reader->read (&destination, 0, frames, 0, true, false);
}
} // namespace

void NimbravoxAudioProcessor::loadImpulseResponses()
{
    if (loadedSampleRate == currentSampleRate)
        return;

    loadedSampleRate = currentSampleRate;

    for (int slot = 0; slot < numImpulseSlots; ++slot)
        impulseReaders[slot] = makeReader (wavFormat, impulseFiles[slot]);

    const double ratio = embeddedSampleRate / currentSampleRate;

    for (int slot = 0; slot < numImpulseSlots; ++slot)
    {
        // reset() lets a long-tail job in flight finish before the stages it uses are freed.
        convolversLeft[slot]->reset();
        convolversRight[slot]->reset();

        auto& impulse = impulseBuffers[slot];
        readAllFrames (impulseReaders[slot].get(), impulse);
        const int frames = impulse.getNumSamples();
        const int outLength = (int) std::ceil ((double) frames / ratio);

        auto& resampled = resampledImpulses[slot];
        resampled.setSize (1, outLength);
        resampled.clear();

        if (frames == 0)
            continue;

        if (ratio == 1.0)
        {
            // JUCE 7's interpolator delays its output by two samples even at unity: copy instead.
            resampled.copyFrom (0, 0, impulse, 0, 0, frames);
        }
        else
        {
            // The form that is told how much input there is: past the last frame it reads zeros.
            juce::LagrangeInterpolator interpolator;
            interpolator.process (ratio, impulse.getReadPointer (0), resampled.getWritePointer (0),
                                  outLength, frames, 0);
        }

        // At another rate the impulse has rate / 44100 times as many taps: each is scaled down by as
        // much, so that the reverb is as loud at every rate.
        resampled.applyGain (0, outLength, ratio == 1.0 ? impulseGain : (float) ((double) impulseGain * ratio));

        convolversLeft[slot]->setup (headBlockSize, tailBlockSize, resampled.getReadPointer (0), outLength);
        convolversRight[slot]->setup (headBlockSize, tailBlockSize, resampled.getReadPointer (0), outLength);
    }

    noiseReader = makeReader (wavFormat, noiseFile);
    readAllFrames (noiseReader.get(), noiseBed);

    for (int i = 0; i < numClickSamples; ++i)
        clickReaders[i] = makeReader (wavFormat, clickFiles[i]);

    for (int i = 0; i < numClickSamples; ++i)
        readAllFrames (clickReaders[i].get(), clickSamples[i]);

    sampleIncrement = embeddedSampleRate / currentSampleRate;
}

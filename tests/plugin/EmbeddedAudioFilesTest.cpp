// The nine embedded audio files: their exact byte layout, what JUCE reads from them, and, for the two
// impulse responses, that they measure like a real room and hall.
#include "NimbravoxAudioData.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// One table row per embedded file. The size counts bytes, the frames count mono samples, and the
// peak is the largest absolute sample with full scale at 1.
struct EmbeddedFile
{
    const char* name;
    const char* data;
    int size;
    int frames;
    double peak;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in messages
// instead of the raw bytes of the struct.
void PrintTo (const EmbeddedFile& file, std::ostream* os) { *os << file.name; }

// Order matters for the first two rows: the RoomAndHall instantiation picks them by index 0 and 1.
const EmbeddedFile embeddedFiles[] {
    { "ImpulseShort", NimbravoxAudioData::ImpulseShort_wav, NimbravoxAudioData::ImpulseShort_wavSize, 43797, 0.087 },
    { "ImpulseLong", NimbravoxAudioData::ImpulseLong_wav, NimbravoxAudioData::ImpulseLong_wavSize, 166797, 0.087 },
    { "NoiseBed", NimbravoxAudioData::NoiseBed_wav, NimbravoxAudioData::NoiseBed_wavSize, 1324812, 0.251 },
    { "Click0", NimbravoxAudioData::Click0_wav, NimbravoxAudioData::Click0_wavSize, 16370, 0.551 },
    { "Click1", NimbravoxAudioData::Click1_wav, NimbravoxAudioData::Click1_wavSize, 16370, 0.718 },
    { "Click2", NimbravoxAudioData::Click2_wav, NimbravoxAudioData::Click2_wavSize, 16168, 0.459 },
    { "Click3", NimbravoxAudioData::Click3_wav, NimbravoxAudioData::Click3_wavSize, 17515, 0.922 },
    { "Click4", NimbravoxAudioData::Click4_wav, NimbravoxAudioData::Click4_wavSize, 16168, 0.293 },
    { "Click5", NimbravoxAudioData::Click5_wav, NimbravoxAudioData::Click5_wavSize, 17299, 0.629 },
};

// Builds the number from the last byte down to the first, so the bytes 44 AC 00 00 (hex) give
// 0xAC44 = 44100. At most four bytes fit the result.
std::uint32_t littleEndian (const char* bytes, int numBytes)
{
    std::uint32_t value = 0;
    // The cast to an unsigned byte is needed where char is signed: 0xAC would otherwise widen to
    // 0xFFFFFFAC and overwrite the higher bits.
    for (int i = numBytes; --i >= 0;)
        value = (value << 8) | (std::uint8_t) bytes[i];
    return value;
}

// Decodes the first channel through JUCE and widens it to double for the measurements. Data
// without a readable WAV header gives an empty vector, so callers must check the size before
// indexing.
std::vector<double> readSamples (const EmbeddedFile& file)
{
    juce::WavAudioFormat wav;
    // The stream refers to the embedded bytes without copying them (false). A successful reader
    // owns the stream; the final true has it deleted when no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (
        new juce::MemoryInputStream (file.data, (size_t) file.size, false), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false);
    // The pointer pair selects the vector's range constructor, which copies the samples before the
    // local buffer goes away.
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}

class EmbeddedAudioFile : public ::testing::TestWithParam<EmbeddedFile>
{
};

TEST_P (EmbeddedAudioFile, HasExactlyTheFmtAndDataChunks)
{
    const auto& file = GetParam();
    const auto* bytes = file.data;
    // 44 header bytes plus three bytes per frame: ImpulseShort must have 44 + 3 * 43797 = 131435
    // bytes. This is an ASSERT because the reads below rely on the header being there.
    ASSERT_EQ (file.size, 44 + 3 * file.frames);
    EXPECT_EQ (std::memcmp (bytes, "RIFF", 4), 0);
    // The RIFF length leaves out its own eight-byte chunk header.
    EXPECT_EQ (littleEndian (bytes + 4, 4), (std::uint32_t) file.size - 8);
    EXPECT_EQ (std::memcmp (bytes + 8, "WAVE", 4), 0);
    EXPECT_EQ (std::memcmp (bytes + 12, "fmt ", 4), 0);
    EXPECT_EQ (littleEndian (bytes + 16, 4), 16u);
    EXPECT_EQ (littleEndian (bytes + 20, 2), 1u) << "PCM";
    EXPECT_EQ (littleEndian (bytes + 22, 2), 1u) << "mono";
    EXPECT_EQ (littleEndian (bytes + 24, 4), 44100u);
    // Bytes per second: 44100 frames of three bytes.
    EXPECT_EQ (littleEndian (bytes + 28, 4), 132300u);
    EXPECT_EQ (littleEndian (bytes + 32, 2), 3u);
    EXPECT_EQ (littleEndian (bytes + 34, 2), 24u);
    // Finding the data chunk at offset 36 rules out any chunk between it and the format; its
    // length, checked next, rules out one after it.
    EXPECT_EQ (std::memcmp (bytes + 36, "data", 4), 0);
    EXPECT_EQ (littleEndian (bytes + 40, 4), (std::uint32_t) (3 * file.frames));
}

TEST_P (EmbeddedAudioFile, ReadsAsMono24BitWithItsFramesAndPeak)
{
    const auto& file = GetParam();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (
        new juce::MemoryInputStream (file.data, (size_t) file.size, false), true));
    // Stops here on a null reader, which the following lines dereference.
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_FALSE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->lengthInSamples, file.frames);

    const auto samples = readSamples (file);
    double peak = 0.0;
    for (auto x : samples)
        peak = std::max (peak, std::abs (x));
    // The table holds peaks to three decimals, hence the tolerance. An empty result from
    // readSamples leaves the peak at 0 and fails here too.
    EXPECT_NEAR (peak, file.peak, 0.001);
}

std::string fileName (const ::testing::TestParamInfo<EmbeddedFile>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P (AllNine, EmbeddedAudioFile, ::testing::ValuesIn (embeddedFiles), fileName);

// Measurements of an impulse response, in the usual room-acoustics way.
namespace Measure
{
constexpr double sampleRate = 44100.0;

std::vector<double> octaveBand (const std::vector<double>& signal, double centreHz)
{
    // Two RBJ band-passes of one octave bandwidth in series.
    const auto w = 2.0 * juce::MathConstants<double>::pi * centreHz / sampleRate;
    // The bandwidth term for one octave, with w / sin (w) correcting for the frequency warping of
    // the digital filter. At 1 kHz, w is about 0.1425 and alpha about 0.050.
    const auto alpha = std::sin (w) * std::sinh (std::log (2.0) / 2.0 * w / std::sin (w));
    const auto a0 = 1.0 + alpha;
    // Everything is divided by a0. There is no b1 because it is zero for this band-pass, and b0 +
    // b2 = 0 blocks DC.
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos (w) / a0, a2 = (1.0 - alpha) / a0;
    auto band = signal;
    for (int pass = 0; pass < 2; ++pass)
    {
        // The second pass must start from rest, not from the state the first one ended in.
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto& x : band)
        {
            const auto y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
            // The history moves on before x is overwritten with the output, since the filter works
            // in place and x1 must hold the input.
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            x = y;
        }
    }
    return band;
}

/** Reverberation time from the Schroeder decay curve, extrapolated from its fall between -5 dB and
    -5 - rangeDb (T20 with a range of 20, T30 with 30). */
double reverbTimeSeconds (const std::vector<double>& signal, double rangeDb)
{
    // Holds at each index the energy from there to the end. It can't rise with time, so each level
    // is crossed only once.
    std::vector<double> remaining (signal.size());
    double sum = 0.0;
    for (size_t i = signal.size(); i-- > 0;)
        remaining[i] = (sum += signal[i] * signal[i]);

    // First time at which the remaining energy has fallen to the given level relative to the
    // total. A level that is never reached gives the signal's full length.
    auto timeAt = [&] (double levelDb)
    {
        for (size_t i = 0; i < remaining.size(); ++i)
            if (10.0 * std::log10 (remaining[i] / remaining[0]) <= levelDb)
                return (double) i / sampleRate;
        return (double) remaining.size() / sampleRate;
    };
    // Scales the measured fall to 60 dB. With T20, reaching -5 dB at 0.08 s and -25 dB at 0.38 s
    // gives 3 * 0.30 = 0.9 s.
    return (60.0 / rangeDb) * (timeAt (-5.0 - rangeDb) - timeAt (-5.0));
}

/** Abel and Huang's normalised echo density over a window: about 1 for a dense, Gaussian-like
    tail, far below 1 where a few discrete reflections stand out. */
double echoDensity (const std::vector<double>& signal, size_t start, size_t length)
{
    double energy = 0.0;
    for (size_t i = start; i < start + length; ++i)
        energy += signal[i] * signal[i];
    // RMS of the window, which equals the standard deviation for a signal with zero mean.
    const auto deviation = std::sqrt (energy / (double) length);
    size_t outside = 0;
    for (size_t i = start; i < start + length; ++i)
        if (std::abs (signal[i]) > deviation)
            ++outside;
    // erfc (1 / sqrt (2)) is about 0.317, the share of Gaussian samples beyond one standard
    // deviation. 280 of 882 samples outside therefore gives about 1.0.
    return (double) outside / (double) length / std::erfc (1.0 / std::sqrt (2.0));
}

/** The largest normalised autocorrelation of a stretch of the tail over the given lags. */
double largestAutocorrelation (const std::vector<double>& signal, size_t start, size_t length, int minLag, int maxLag)
{
    double zeroLag = 0.0;
    for (size_t i = start; i < start + length; ++i)
        zeroLag += signal[i] * signal[i];
    double largest = 0.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        // Reads up to maxLag samples past the window, so start + length + maxLag must not exceed
        // the signal's size.
        for (size_t i = start; i < start + length; ++i)
            sum += signal[i] * signal[i + (size_t) lag];
        // The absolute value makes a repeat with inverted sign count as well.
        largest = std::max (largest, std::abs (sum) / zeroLag);
    }
    return largest;
}
}

struct ReverbExpectation
{
    EmbeddedFile file;
    double minMidReverbTime, maxMidReverbTime; // seconds, mean of the 500 Hz and 1 kHz bands
    double reflectionsEndMs; // the diffuse tail is dense from here on
};

void PrintTo (const ReverbExpectation& expectation, std::ostream* os) { *os << expectation.file.name; }

class ImpulseResponse : public ::testing::TestWithParam<ReverbExpectation>
{
protected:
    // Decoded anew for each test, as GoogleTest builds a fresh fixture every time.
    std::vector<double> samples = readSamples (GetParam().file);
};

TEST_P (ImpulseResponse, StartsWithOneZeroSampleAndPeaksAtTheSecond)
{
    ASSERT_GT (samples.size(), 2u);
    EXPECT_EQ (samples[0], 0.0);
    // ASSERT ends the scan at the first offender instead of reporting thousands of samples.
    for (size_t i = 2; i < samples.size(); ++i)
        ASSERT_LT (std::abs (samples[i]), std::abs (samples[1])) << "sample " << i;
}

TEST_P (ImpulseResponse, DecaysExponentiallyWithHighsDyingFasterThanLows)
{
    const auto& expected = GetParam();
    const double centresHz[] { 125, 250, 500, 1000, 2000, 4000, 8000 };
    std::vector<double> t20, t30;
    for (auto centre : centresHz)
    {
        const auto band = Measure::octaveBand (samples, centre);
        t20.push_back (Measure::reverbTimeSeconds (band, 20.0));
        t30.push_back (Measure::reverbTimeSeconds (band, 30.0));
    }

    // Indices 2 and 3 are the 500 Hz and 1 kHz entries of centresHz.
    const auto mid = 0.5 * (t20[2] + t20[3]);
    EXPECT_GE (mid, expected.minMidReverbTime);
    EXPECT_LE (mid, expected.maxMidReverbTime);

    for (size_t b = 0; b < t20.size(); ++b)
    {
        // An exponential decay is a straight line in dB: the -25 and the -35 dB points agree.
        EXPECT_NEAR (t30[b], t20[b], 0.12 * t20[b]) << centresHz[b] << " Hz";
        if (b > 0)
        {
            // Allows 3 % for measurement scatter between neighbouring bands.
            EXPECT_LE (t20[b], t20[b - 1] * 1.03) << centresHz[b] << " Hz rings longer than the octave below";
        }
    }
    EXPECT_LT (t20.back(), 0.65 * t20[2]) << "8 kHz must die clearly faster than 500 Hz";
}

TEST_P (ImpulseResponse, HasSparseEarlyReflectionsThenADenseTailWithoutPeriodicity)
{
    const auto msToSamples = [] (double ms)
    { return (size_t) (ms * 0.001 * Measure::sampleRate); };
    const auto reflectionsEnd = msToSamples (GetParam().reflectionsEndMs);

    // Starts at sample 2 to leave out the leading zero and the direct peak, which would raise the
    // deviation and hide the reflections.
    EXPECT_LT (Measure::echoDensity (samples, 2, msToSamples (6.0)), 0.5) << "the first milliseconds hold single reflections";
    // Consecutive 20 ms windows of about 882 samples, checked only within the first half of the
    // file.
    for (auto start = reflectionsEnd; start + msToSamples (20.0) < samples.size() / 2; start += msToSamples (20.0))
        EXPECT_GT (Measure::echoDensity (samples, start, msToSamples (20.0)), 0.85) << "window at " << start;

    // A comb or a looped tail shows up as a strong autocorrelation at the loop's lag.
    EXPECT_LT (Measure::largestAutocorrelation (samples, reflectionsEnd, msToSamples (300.0),
                                                (int) msToSamples (1.0), (int) msToSamples (100.0)),
               0.2);
}

std::string impulseName (const ::testing::TestParamInfo<ReverbExpectation>& param) { return param.param.file.name; }

INSTANTIATE_TEST_SUITE_P (RoomAndHall, ImpulseResponse, ::testing::Values (ReverbExpectation { embeddedFiles[0], 0.7, 1.1, 60.0 }, ReverbExpectation { embeddedFiles[1], 2.8, 3.9, 150.0 }),
                          impulseName);
}

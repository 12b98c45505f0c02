// Loading the embedded audio at preparation: impulse responses resampled to the host rate and
// scaled, noise bed and clicks kept at 44.1 kHz, and no reload while the rate stays the same.
#include "ProcessorHarness.h"

#include "dsp/Convolver.h"

#include <gtest/gtest.h>

namespace
{
using namespace ProcessorHarness;

constexpr int clickFrames[] { 16370, 16370, 16168, 17515, 16168, 17299 };

struct RateCase
{
    double sampleRate;
    int shortLength, longLength;
    double sampleIncrement;
};

void PrintTo (const RateCase& c, std::ostream* os) { *os << c.sampleRate << " Hz"; }

class EmbeddedAudioLoading : public ::testing::TestWithParam<RateCase>
{
};

TEST_P (EmbeddedAudioLoading, ResamplesTheImpulsesAndKeepsTheSamplesAt44100)
{
    const auto& rate = GetParam();
    auto p = makeProcessor ({}, rate.sampleRate, 512);

    EXPECT_EQ (p->impulseBuffers[0].getNumSamples(), 43797);
    EXPECT_EQ (p->impulseBuffers[1].getNumSamples(), 166797);
    EXPECT_EQ (p->resampledImpulses[0].getNumSamples(), rate.shortLength);
    EXPECT_EQ (p->resampledImpulses[1].getNumSamples(), rate.longLength);
    EXPECT_EQ (p->sampleIncrement, rate.sampleIncrement);
    ASSERT_TRUE (p->loadedSampleRate.has_value());
    EXPECT_EQ (*p->loadedSampleRate, rate.sampleRate);

    EXPECT_EQ (p->noiseBed.getNumChannels(), 1);
    EXPECT_EQ (p->noiseBed.getNumSamples(), 1324812);
    for (int i = 0; i < NimbravoxAudioProcessor::numClickSamples; ++i)
        EXPECT_EQ (p->clickSamples[i].getNumSamples(), clickFrames[i]) << "click " << i;

    for (int slot = 0; slot < NimbravoxAudioProcessor::numImpulseSlots; ++slot)
    {
        EXPECT_TRUE (p->convolversLeft[slot]->ready && p->convolversRight[slot]->ready) << "slot " << slot;
        EXPECT_EQ (p->convolversLeft[slot]->getHeadBlockSize(), 512);
        EXPECT_EQ (p->convolversLeft[slot]->getTailBlockSize(), 8192);
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, EmbeddedAudioLoading, ::testing::Values (RateCase { 44100.0, 43797, 166797, 1.0 }, RateCase { 48000.0, 47671, 181548, 0.91875 }, RateCase { 22050.0, 21899, 83399, 2.0 }, RateCase { 96000.0, 95341, 363096, 44100.0 / 96000.0 }));

TEST (EmbeddedAudioLoading, At44100TheImpulsesAreExactCopiesTimes098)
{
    auto p = makeProcessor ({}, 44100.0, 256);
    for (int slot = 0; slot < NimbravoxAudioProcessor::numImpulseSlots; ++slot)
    {
        const auto* read = p->impulseBuffers[slot].getReadPointer (0);
        const auto* scaled = p->resampledImpulses[slot].getReadPointer (0);
        for (int i = 0; i < p->impulseBuffers[slot].getNumSamples(); ++i)
            ASSERT_EQ (scaled[i], read[i] * 0.98f) << "slot " << slot << ", sample " << i;
    }
}

TEST (EmbeddedAudioLoading, ResampledImpulseFollowsTheOriginalInTime)
{
    // At 22050 Hz every output sample lies on an even input sample.
    auto p = makeProcessor ({}, 22050.0, 512);
    const auto* read = p->impulseBuffers[1].getReadPointer (0);
    const auto* resampled = p->resampledImpulses[1].getReadPointer (0);
    double error = 0.0, energy = 0.0;
    for (int i = 0; i < 5000; ++i)
    {
        // The interpolator runs two input samples behind (its algorithmic latency).
        // And each tap is scaled by 44100 / 22050, for as many taps as at 44.1 kHz.
        const auto expected = i >= 1 ? 2.0f * 0.98f * read[2 * i - 2] : 0.0f;
        error += std::pow (resampled[i] - expected, 2.0);
        energy += std::pow (expected, 2.0);
    }
    EXPECT_LT (error, 1.0e-3 * energy);
}

/** RMS of the reverb alone (100 % wet, short impulse, flat tone) over the second second of a 1 kHz tone
    with noise below 15 kHz (a sum of sines: the same signal at every rate). */
double wetLevelAt (double sampleRate)
{
    Settings s;
    s.mix = 1.0f;
    s.decay = 0.0f;
    s.bass = s.treble = flatTone;
    auto p = makeProcessor (s, sampleRate, 512);

    const int length = (int) (2.0 * sampleRate);
    juce::AudioBuffer<float> signal (2, length);
    juce::Random random (7);
    std::vector<std::pair<double, double>> partials { { 1000.0, 0.0 } };
    for (int k = 0; k < 60; ++k)
        partials.emplace_back (50.0 + 14900.0 * random.nextDouble(), 2.0 * M_PI * random.nextDouble());

    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        double x = 0.3 * std::sin (2.0 * M_PI * 1000.0 * t);
        for (size_t k = 1; k < partials.size(); ++k)
            x += 0.01 * std::sin (2.0 * M_PI * partials[k].first * t + partials[k].second);
        signal.setSample (0, i, (float) x);
        signal.setSample (1, i, (float) x);
    }

    processInBlocks (*p, signal, 512);
    double sum = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = length / 2; i < length; ++i)
            sum += (double) signal.getSample (c, i) * signal.getSample (c, i);
    return std::sqrt (sum / length);
}

TEST (EmbeddedAudioLoading, TheReverbIsAsLoudAtEveryRate)
{
    const double reference = wetLevelAt (44100.0);
    ASSERT_GT (reference, 0.01);

    for (double rate : { 48000.0, 88200.0, 96000.0 })
        EXPECT_NEAR (20.0 * std::log10 (wetLevelAt (rate) / reference), 0.0, 0.2) << rate << " Hz";
}

/** Output of an impulse through the long reverb, with a preparation between blocks 2 and 3. */
std::vector<float> ringWithPreparationBetween (double secondRate)
{
    Settings s;
    s.mix = 1.0f;
    auto p = makeProcessor (s, 44100.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    std::vector<float> out;
    for (int b = 0; b < 40; ++b)
    {
        if (b == 3)
            p->prepareToPlay (secondRate, 512);
        block.clear();
        if (b == 2)
            block.setSample (0, 0, 1.0f), block.setSample (1, 0, 1.0f);
        p->processBlock (block, midi);
        out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + 512);
    }
    return out;
}

TEST (EmbeddedAudioLoading, APreparationAtTheSameRateDoesNotInterruptTheTail)
{
    const auto uninterrupted = []
    {
        Settings s;
        s.mix = 1.0f;
        auto p = makeProcessor (s, 44100.0, 512);
        juce::AudioBuffer<float> signal (2, 40 * 512);
        signal.clear();
        signal.setSample (0, 2 * 512, 1.0f);
        signal.setSample (1, 2 * 512, 1.0f);
        processInBlocks (*p, signal, 512);
        return std::vector<float> (signal.getReadPointer (0), signal.getReadPointer (0) + signal.getNumSamples());
    }();

    const auto prepared = ringWithPreparationBetween (44100.0);
    ASSERT_EQ (prepared.size(), uninterrupted.size());
    for (size_t i = 0; i < prepared.size(); ++i)
        ASSERT_EQ (prepared[i], uninterrupted[i]) << "sample " << i;

    // The tail really rings in the part that is compared.
    EXPECT_GT (std::abs (uninterrupted[30 * 512]) + std::abs (uninterrupted[30 * 512 + 1]), 0.0f);
}

TEST (EmbeddedAudioLoading, APreparationAtAnotherRateDropsTheTail)
{
    // Only the tone filters' own short ring survives the reload.
    const auto energyFrom = [] (const std::vector<float>& out, size_t start)
    {
        double sum = 0.0;
        for (size_t i = start; i < out.size(); ++i)
            sum += (double) out[i] * out[i];
        return sum;
    };
    const auto dropped = ringWithPreparationBetween (48000.0);
    const auto kept = ringWithPreparationBetween (44100.0);
    EXPECT_LT (energyFrom (dropped, 5 * 512), 1.0e-9 * energyFrom (kept, 5 * 512));
}
} // namespace

#include "DemoSignal.h"

#include <cmath>

namespace
{
constexpr double demoSeconds = 4.0;
constexpr double beatSeconds = 0.5; // 120 beats per minute

struct Note
{
    double beat, frequencyHz, level, pan; // pan: -1 left ... +1 right
};

void addPanned (juce::AudioBuffer<float>& out, int index, double value, double pan)
{
    if (index < 0 || index >= out.getNumSamples())
        return;
    const auto angle = (pan + 1.0) * juce::MathConstants<double>::pi * 0.25;
    out.addSample (0, index, (float) (value * std::cos (angle)));
    out.addSample (1, index, (float) (value * std::sin (angle)));
}

/** Karplus-Strong: a noise-filled delay line of one period, averaged as it recirculates. */
void addPluck (juce::AudioBuffer<float>& out, double sampleRate, const Note& note, juce::Random& random)
{
    const auto period = juce::jmax (2, (int) std::lround (sampleRate / note.frequencyHz));
    std::vector<double> line ((size_t) period);
    for (auto& x : line)
        x = random.nextDouble() * 2.0 - 1.0;

    const auto start = (int) (note.beat * beatSeconds * sampleRate);
    const auto length = juce::jmin ((int) (1.6 * sampleRate), out.getNumSamples() - start);
    const auto damping = 0.996;
    for (int i = 0; i < length; ++i)
    {
        auto& x = line[(size_t) (i % period)];
        const auto next = line[(size_t) ((i + 1) % period)];
        const auto y = x;
        x = damping * 0.5 * (x + next);
        const auto release = i > length - 2000 ? (length - i) / 2000.0 : 1.0;
        addPanned (out, start + i, note.level * y * release, note.pan);
    }
}

void addKick (juce::AudioBuffer<float>& out, double sampleRate, double beat, double level)
{
    const auto start = (int) (beat * beatSeconds * sampleRate);
    double phase = 0.0;
    for (int i = 0; i < (int) (0.35 * sampleRate); ++i)
    {
        const auto t = i / sampleRate;
        const auto frequency = 48.0 + 110.0 * std::exp (-t / 0.03); // the pitch drops as it sounds
        phase += 2.0 * juce::MathConstants<double>::pi * frequency / sampleRate;
        addPanned (out, start + i, level * std::sin (phase) * std::exp (-t / 0.09), 0.0);
    }
}

struct NoiseHit
{
    double seconds, decaySeconds;
    double brightness; // 0: white noise; towards 1: ever more of its high end only
    double toneHz, toneLevel, pan;
};

/** A drum hit made of a decaying noise burst, with an optional decaying tone under it. */
void addNoiseHit (juce::AudioBuffer<float>& out, double sampleRate, double beat, double level, const NoiseHit& hit,
                  juce::Random& random)
{
    const auto start = (int) (beat * beatSeconds * sampleRate);
    double previous = 0.0;
    for (int i = 0; i < (int) (hit.seconds * sampleRate); ++i)
    {
        const auto t = i / sampleRate;
        const auto noise = random.nextDouble() * 2.0 - 1.0;
        const auto bright = noise - hit.brightness * previous;
        previous = noise;
        const auto tone = std::sin (2.0 * juce::MathConstants<double>::pi * hit.toneHz * t) * std::exp (-t / 0.03);
        addPanned (out, start + i, level * (bright * std::exp (-t / hit.decaySeconds) + hit.toneLevel * tone), hit.pan);
    }
}

const NoiseHit snare { 0.25, 0.055, 0.6, 190.0, 0.7, 0.15 };
const NoiseHit hat { 0.06, 0.012, 1.0, 0.0, 0.0, -0.4 };
}

juce::AudioBuffer<float> makeDemoSignal (double sampleRate)
{
    juce::AudioBuffer<float> out (2, (int) std::ceil (demoSeconds * sampleRate));
    out.clear();
    juce::Random random (20270101);

    // A minor arpeggio over two bars, answered by a chord that is held to the end.
    const Note notes[] { { 0.0, 220.00, 0.30, -0.5 }, { 1.0, 261.63, 0.26, -0.2 }, { 2.0, 329.63, 0.26, 0.2 }, { 3.0, 440.00, 0.24, 0.5 }, { 4.0, 392.00, 0.26, 0.3 }, { 5.0, 329.63, 0.24, -0.1 }, { 5.5, 293.66, 0.22, 0.1 }, { 6.0, 220.00, 0.22, -0.6 }, { 6.0, 261.63, 0.20, 0.0 }, { 6.0, 329.63, 0.20, 0.6 } };
    for (const auto& note : notes)
        addPluck (out, sampleRate, note, random);

    for (double beat : { 0.0, 2.0, 4.0, 5.0, 6.0 })
        addKick (out, sampleRate, beat, 0.55);
    for (double beat : { 2.0, 6.0 })
        addNoiseHit (out, sampleRate, beat, 0.25, snare, random);
    for (double beat = 0.0; beat < 7.0; beat += 1.0)
        addNoiseHit (out, sampleRate, beat + 0.5, 0.06, hat, random);

    // The chord still sounds at the end: fade it out just before the input stops.
    const auto fadeStart = (int) (3.7 * sampleRate);
    out.applyGainRamp (fadeStart, out.getNumSamples() - fadeStart, 1.0f, 0.0f);
    return out;
}

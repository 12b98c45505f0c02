/*
 * Builds an impulse response as a noise tail, adds sparse reflections on top, then overwrites the
 * first two samples with silence and the direct sound. The tail and reflections are set relative
 * to a direct sound of 1, so scaling to the peak comes last. One random source serves the tail
 * first and the reflections after it, so a change to the tail's draws also alters the reflections.
 */
#include "ReverbImpulse.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace NimbravoxAudioGenerator
{
namespace
{
// Eight edges give nine bands, which must match numOctaveBands. Neighbouring edges are an octave
// apart.
const std::vector<double> octaveEdgesHz { 88.4, 176.8, 353.6, 707.1, 1414.2, 2828.4, 5656.9, 11313.7 };
constexpr int directIndex = 1;
constexpr int paddingSamples = 8192; // keeps the zero-phase filters' edge effects out of the result

double secondsOf (int index) { return (index - directIndex) / sampleRate; }
// Times count from the direct sound: 10 ms is 441 samples, which gives index 442.
int indexOfMs (double ms) { return directIndex + (int) std::lround (ms * 0.001 * sampleRate); }

Signal makeTail (const ReverbImpulseDesign& design, Random& random)
{
    const auto n = design.numFrames;
    const auto noise = gaussianNoise (n + 2 * paddingSamples, random);
    const auto bands = splitIntoBands (noise, octaveEdgesHz);

    Signal tail ((size_t) n, 0.0);
    for (int b = 0; b < numOctaveBands; ++b)
    {
        // -60 dB after T60 seconds.
        const auto decayPerSecond = std::log (1000.0) / design.reverbTimeSeconds[(size_t) b];
        const auto bandGain = std::pow (10.0, design.bandLevelDb[(size_t) b] / 20.0);
        for (int i = 0; i < n; ++i)
            tail[(size_t) i] += bands[(size_t) b][(size_t) (i + paddingSamples)] * bandGain
                                * std::exp (-decayPerSecond * secondsOf (i));
    }

    // The diffuse field builds up after the first reflections rather than starting at once.
    const auto onset = indexOfMs (design.tailOnsetMs);
    // At least 1, so that a build-up of zero becomes a step and not a division by zero.
    const auto buildUp = std::max (1, indexOfMs (design.tailOnsetMs + design.tailBuildUpMs) - onset);
    for (int i = 0; i < n; ++i)
    {
        const auto x = std::clamp ((double) (i - onset) / buildUp, 0.0, 1.0);
        tail[(size_t) i] *= x * x * (3.0 - 2.0 * x);
    }

    double energy = 0.0;
    for (auto x : tail)
        energy += x * x;
    // Energy grows with the square of the gain, hence the root.
    const auto gain = std::sqrt (design.tailToDirectEnergy / energy);
    for (auto& x : tail)
        x *= gain;
    return tail;
}

void addEarlyReflections (Signal& impulse, const ReverbImpulseDesign& design, Random& random)
{
    for (int r = 0; r < design.numReflections; ++r)
    {
        // Reflections crowd together as the delay grows; later ones are weaker and duller.
        const auto spread = std::pow ((r + random.uniform()) / design.numReflections, 0.7);
        const auto delayMs = design.firstReflectionMs + (design.lastReflectionMs - design.firstReflectionMs) * spread;
        const auto level = design.reflectionLevel * (design.firstReflectionMs / delayMs)
                           * random.uniform (0.45, 1.0) * random.sign();
        const auto dullness = 0.15 + 0.55 * spread + random.uniform (0.0, 0.15);

        const auto start = indexOfMs (delayMs);
        // The taps sum to nearly the full level whatever the dullness, because of the factor 1 -
        // dullness. At the greatest dullness, 0.85, the 48 taps leave out only 0.85^48, about
        // 0.0004 of it.
        auto tap = (1.0 - dullness) * level;
        for (int k = 0; k < 48 && start + k < (int) impulse.size(); ++k, tap *= dullness)
            impulse[(size_t) (start + k)] += tap;
    }
}
}

Signal makeReverbImpulse (const ReverbImpulseDesign& design)
{
    Random random (design.seed);

    // Built with a direct sound of 1, then scaled to the peak.
    auto impulse = makeTail (design, random);
    addEarlyReflections (impulse, design, random);
    impulse[0] = 0.0;
    impulse[directIndex] = 1.0;
    fadeOutEnd (impulse, (int) std::lround (design.fadeOutMs * 0.001 * sampleRate));

    for (size_t i = directIndex + 1; i < impulse.size(); ++i)
        if (std::abs (impulse[i]) >= 0.9)
            throw std::runtime_error ("a reflection is as loud as the direct sound");

    for (auto& x : impulse)
        x *= design.peak;
    return impulse;
}
}

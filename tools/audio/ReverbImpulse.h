// Impulse responses of a room and a hall: the direct sound, discrete early reflections, then a dense
// diffuse tail that decays exponentially with its own reverberation time in each octave band.
#pragma once

#include "Synthesis.h"

#include <array>

namespace NimbravoxAudioGenerator
{
constexpr int numOctaveBands = 9; // centred on 63 Hz ... 16 kHz

struct ReverbImpulseDesign
{
    int numFrames;
    double peak; // of the direct sound, at sample 1
    std::uint64_t seed;
    double firstReflectionMs, lastReflectionMs;
    int numReflections;
    double reflectionLevel; // of the first reflection, relative to the direct sound
    double tailOnsetMs, tailBuildUpMs;
    std::array<double, numOctaveBands> reverbTimeSeconds; // T60 per octave band
    std::array<double, numOctaveBands> bandLevelDb; // spectral balance of the tail
    double tailToDirectEnergy;
    double fadeOutMs;
};

Signal makeReverbImpulse (const ReverbImpulseDesign& design);
}

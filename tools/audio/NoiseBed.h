// The noise bed: steady band-limited hiss with sparse crackles and pops, seamless when looped.
#pragma once

#include "Synthesis.h"

namespace NimbravoxAudioGenerator
{
struct NoiseBedDesign
{
    int numFrames;
    double peak;
    std::uint64_t seed;
    double hissRms; // before the final scaling to the peak
    double ticksPerSecond; // small crackles
    double popsPerSecond; // the rarer, louder pops
};

Signal makeNoiseBed (const NoiseBedDesign& design);
}

#include "NoiseBed.h"

#include <algorithm>
#include <cmath>

namespace NimbravoxAudioGenerator
{
namespace
{
// Everything is built on a circle: filters run round the loop and every crackle wraps past the end,
// so the last sample leads into the first as smoothly as any two neighbours.
void addCrackle (Signal& bed, Random& random, double level, double lengthMs, double dullness)
{
    const auto n = (int) bed.size();
    const auto start = (int) (random.uniform() * n);
    const auto length = std::max (2, (int) std::lround (lengthMs * 0.001 * sampleRate));
    const auto polarity = random.sign();
    double smoothed = 0.0;
    for (int k = 0; k < length; ++k)
    {
        // A jagged burst with a fast attack and an exponential fall, softened by a one-pole low-pass.
        const auto envelope = std::exp (-5.0 * k / length) * (k == 0 ? 0.6 : 1.0);
        const auto jag = k < 2 ? polarity : random.gaussian() * 0.45;
        smoothed += (1.0 - dullness) * (jag * envelope - smoothed);
        bed[(size_t) ((start + k) % n)] += level * smoothed;
    }
}
}

Signal makeNoiseBed (const NoiseBedDesign& design)
{
    Random random (design.seed);
    const auto n = design.numFrames;
    const auto seconds = n / sampleRate;

    auto hiss = gaussianNoise (n, random);
    filterCircular (hiss, 180.0, Pass::high);
    filterCircular (hiss, 7500.0, Pass::low);
    auto low = gaussianNoise (n, random); // a faint rumble under the hiss
    filterCircular (low, 60.0, Pass::low);
    filterCircular (low, 25.0, Pass::high);

    double energy = 0.0;
    for (int i = 0; i < n; ++i)
    {
        hiss[(size_t) i] += 0.8 * low[(size_t) i];
        energy += hiss[(size_t) i] * hiss[(size_t) i];
    }
    const auto hissGain = design.hissRms / std::sqrt (energy / n);
    for (auto& x : hiss)
        x *= hissGain;

    for (int t = 0; t < (int) std::lround (design.ticksPerSecond * seconds); ++t)
        addCrackle (hiss, random, design.hissRms * std::exp (random.uniform (std::log (1.0), std::log (5.0))),
                    random.uniform (0.05, 0.4), random.uniform (0.0, 0.5));

    for (int p = 0; p < (int) std::lround (design.popsPerSecond * seconds); ++p)
        addCrackle (hiss, random, design.hissRms * random.uniform (5.0, 12.0),
                    random.uniform (0.6, 2.5), random.uniform (0.4, 0.8));

    normaliseTo (hiss, design.peak);
    return hiss;
}
}

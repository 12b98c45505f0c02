#include "dsp/LevelFollower.h"

#include <cmath>

namespace BrovantineVornic
{

double LevelFollower::coefficientFor (double timeMs, double sampleRate) noexcept
{
    const double wholeRate = std::trunc (sampleRate);
    return std::pow (0.01, 1.0 / (wholeRate * timeMs * 0.001));
}

void LevelFollower::process (int numSamples, const float* const* channels) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        double e = getEnvelope (c);
        const float* samples = channels[c];

        // The positions with an even distance to the block's end: the last one used is numSamples - 2.
        for (int i = numSamples & 1; i + 1 < numSamples; i += 2)
            e = update (e, samples[i]);

        setEnvelope (c, e);
    }
}

} // namespace BrovantineVornic

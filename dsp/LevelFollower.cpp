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
    double left = getEnvelope (0), right = getEnvelope (1);
    const float* const leftSamples = channels[0];
    const float* const rightSamples = channels[1];

    // The positions with an even distance to the block's end: the last one used is numSamples - 2.
    // Both channels in one loop, so that their chains of updates overlap.
    for (int i = numSamples & 1; i + 1 < numSamples; i += 2)
    {
        left = update (left, leftSamples[i]);
        right = update (right, rightSamples[i]);
    }

    setEnvelope (0, left);
    setEnvelope (1, right);
}

} // namespace BrovantineVornic

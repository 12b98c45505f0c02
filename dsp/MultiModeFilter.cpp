#include "dsp/MultiModeFilter.h"

#include <cmath>

namespace BrovantineVornic
{

namespace
{
constexpr double pi = 3.141592653589793238;
}

void MultiModeFilter::setType (const int& newType) noexcept
{
    type = newType;
}

void MultiModeFilter::setType (Type newType) noexcept
{
    type = static_cast<int> (newType);
}

void MultiModeFilter::setCutoff (const float& hz) noexcept
{
    cutoffRamp.setTarget (hz);
}

void MultiModeFilter::setQ (const float& newQ) noexcept
{
    q = newQ;
    updateCoefficients();
}

void MultiModeFilter::setSampleRate (const float& newSampleRate) noexcept
{
    if (newSampleRate == sampleRate)
        return;

    sampleRate = newSampleRate;
    cutoffRamp.reset ((double) newSampleRate);
    cutoff = cutoffRamp.target;
    updateCoefficients();
}

// Mixed float/double steps on purpose: each rounding is part of the filter's output, which stays the
// same sample for sample; do not move these to one precision.
void MultiModeFilter::updateCoefficients() noexcept
{
    const float T = 1.0f / sampleRate;
    const float w = (float) ((double) (cutoff * 2.0f) * pi) * T * 0.5f;
    g = (float) std::tan ((double) w) * (2.0f / T) * T * 0.5f;
    k = gain;
    r = 1.0f / (q * 2.0f);
    twoR = r * 2.0f;
    gPlusTwoR = g + twoR;
    denominator = (g * twoR + 1.0f) + g * g;
}

} // namespace BrovantineVornic

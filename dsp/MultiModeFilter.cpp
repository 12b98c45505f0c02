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

void MultiModeFilter::setGain (const float& newGain) noexcept
{
    if (newGain != gain)
    {
        gain = newGain;
        k = newGain;
    }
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

// Mixed float/double steps on purpose: the output must match the reference chain sample by sample.
void MultiModeFilter::updateCoefficients() noexcept
{
    const float T = 1.0f / sampleRate;
    const float w = (float) ((double) (cutoff * 2.0f) * pi) * T * 0.5f;
    g = (float) std::tan ((double) w) * (2.0f / T) * T * 0.5f;
    k = gain;
    r = 1.0f / (q * 2.0f);
}

float MultiModeFilter::tick (const float& input, const int& channel) noexcept
{
    if (cutoffRamp.countdown > 0)
    {
        cutoff = cutoffRamp.next();
        updateCoefficients();
    }

    const float x = input;
    const float twoR = r * 2.0f;
    const float state1 = s1[channel];
    const float state2 = s2[channel];

    const float hp = ((x - (g + twoR) * state1) - state2) / ((g * twoR + 1.0f) + g * g);
    const float bp = g * hp + state1;
    const float lp = g * bp + state2;

    s1[channel] = g * hp + bp;
    s2[channel] = g * bp + lp;

    switch (static_cast<Type> (type))
    {
        case Type::lowPass:          return lp;
        case Type::bandPass:         return bp;
        case Type::highPass:         return hp;
        case Type::unitGainBandPass: return twoR * bp;
        case Type::bandShelf:        return x + k * (twoR * bp);
        case Type::notch:            return x - twoR * bp;
        case Type::allPass:          return x - (r * 4.0f) * bp;
        case Type::peak:             return lp - hp;
    }

    return 0.0f;
}

} // namespace BrovantineVornic

#include "dsp/Lfo.h"

#include <cmath>

namespace BrovantineVornic
{

Lfo::Lfo() noexcept
{
    // 2 pi rounded to float, so that the last entry is sin of that (about 1.75e-7), not exactly 0.
    const float tau = ((float) std::atan (1.0) * 4.0f) * 2.0f;

    for (int i = 0; i <= tableSize; ++i)
    {
        const float x = ((float) i * 0.00390625f) * tau;
        sineTable[i] = (float) std::sin ((double) x);
    }

    depth.setTarget (1.0f);
}

void Lfo::setFrequency (float hz) noexcept
{
    rate = hz;
    requestedRate = hz;
    increment = incrementFor (hz, sampleRate);
}

void Lfo::setSampleRate (double newSampleRate) noexcept
{
    const float fs = (float) newSampleRate;
    rate = requestedRate;
    increment = incrementFor (requestedRate, fs);
    sampleRate = fs;
    depth.reset ((double) fs);
}

void Lfo::wrapOutOfRangePhase() noexcept
{
    if (! std::isfinite (phase))
    {
        phase = 0.0f;
        return;
    }

    phase = std::fmod (phase, (float) tableSize);

    if (phase < 0.0f)
        phase += (float) tableSize;

    // fmod of a tiny negative value plus 256 can round up to exactly 256.
    if (! (phase < (float) tableSize))
        phase = 0.0f;
}

} // namespace BrovantineVornic

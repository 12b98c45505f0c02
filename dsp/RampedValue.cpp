#include "dsp/RampedValue.h"

#include <climits>
#include <cmath>

namespace BrovantineVornic
{

void RampedValue::reset (double sampleRate) noexcept
{
    const double steps = std::floor (sampleRate * 0.01);

    // Converting a NaN or an out-of-range double to int is undefined: a host's nonsense rate must not get there.
    if (! (steps > 0.0))
        stepsToTarget = 0;
    else if (steps >= (double) INT_MAX)
        stepsToTarget = INT_MAX;
    else
        stepsToTarget = (int) steps;

    current = target;
    countdown = 0;
}

} // namespace BrovantineVornic

#include "dsp/RampedValue.h"

#include <climits>
#include <cmath>

namespace BrovantineVornic
{

void RampedValue::setTarget (float newTarget) noexcept
{
    if (newTarget == target)
        return;

    target = newTarget;
    countdown = stepsToTarget;

    if (countdown > 0)
        step = (newTarget - current) / (float) countdown;
    else
        current = newTarget;
}

float RampedValue::next() noexcept
{
    if (countdown > 0)
    {
        --countdown;
        current = step + current;

        if (current < 0.0f)
            current = 0.0f;

        return current;
    }

    current = target;
    return target;
}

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
